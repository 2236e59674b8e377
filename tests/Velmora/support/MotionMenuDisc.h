#pragma once

// A first disc as a new user makes it, for the preview's start: a 12 s portrait phone video,
// a 45 s PAL clip with a chapter mark (split at it), a 15 s 16:9 clip without sound and a
// slideshow of ten photos with music, imported as the list editor imports them, under one
// template menu page whose title buttons show moving excerpts, whose background is a
// slideshow of five of the photos and whose music (40 s) sets its length. The media are
// made with the ffmpeg program into a folder and reused from there.

#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDCapacity.h>
#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <View/ListEditView/ListImport.h>
#include <production/ImageRenderVideo.h>
#include <slideshow/MediaItem.h>
#include <slideshow/RenderItem.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace MotionMenuDisc {

struct Media
{
    QStringList videos; // portrait, PAL with a chapter, 16:9 silent
    QStringList photos; // ten
    QString slideshowMusic;
    QString menuMusic; // 40 s
};

inline bool runFfmpeg(const QStringList &arguments)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg, QStringList { "-nostdin", "-y", "-loglevel", "error" } + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Makes what is missing in folder; false when ffmpeg cannot.
inline bool makeMedia(const QString &folder, Media &media)
{
    QDir().mkpath(folder);
    const auto made = [&](const QString &name, const QStringList &arguments) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).size() > 0)
            return path;
        return runFfmpeg(arguments + QStringList { path }) ? path : QString();
    };
    const QString chapters = folder + QStringLiteral("/chapters.txt");
    if (QFile file(chapters); file.open(QIODevice::WriteOnly))
        file.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=20000\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=20000\nEND=45000\ntitle=Two\n");
    const QStringList x264 { "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p" };
    media.videos = {
        made(QStringLiteral("phone-portrait.mp4"),
            QStringList { "-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=12", "-f",
                "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12" }
                + x264 + QStringList { "-c:a", "aac", "-shortest" }),
        made(QStringLiteral("pal-chapter.mkv"),
            QStringList { "-f", "lavfi", "-i", "smptebars=size=720x576:rate=25:duration=45", "-f",
                "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=45", "-i", chapters,
                "-map", "0:v", "-map", "1:a", "-map_chapters", "2" }
                + x264 + QStringList { "-c:a", "aac" }),
        made(QStringLiteral("wide-silent.mp4"),
            QStringList { "-f", "lavfi", "-i", "rgbtestsrc=size=1920x1080:rate=30:duration=15" }
                + x264),
    };
    media.photos.clear();
    for (int i = 0; i < 10; ++i)
        media.photos << made(QStringLiteral("photo%1.jpg").arg(i),
            { "-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1:duration=1", "-vf",
                QStringLiteral("hue=h=%1").arg(i * 36), "-frames:v", "1" });
    media.slideshowMusic = made(QStringLiteral("slideshow-music.mp3"),
        { "-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=30", "-ac", "2" });
    media.menuMusic = made(QStringLiteral("menu-music.m4a"),
        { "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=40", "-ac", "2",
            "-c:a", "aac" });
    QStringList all = media.videos + media.photos;
    all << media.slideshowMusic << media.menuMusic;
    return !all.contains(QString());
}

// The background dialog's picture of a photo: its largest centred part of the size.
inline QImage backgroundPreview(const QImage &photo, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)),
        photo.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return image;
}

// The project of the media, made the open project (its roots set on open); an empty text
// on success, else what failed.
inline QString build(const Media &media, ProjectRoots &open)
{
    const ProjectRoots::Snapshot roots = ProjectPackage::newProject();
    open.setRoots(roots);
    roots.dvd->setUseBackMusicLengthAsPageDuration(true);
    auto listPage = std::make_shared<DVDPageData>();
    roots.dateResource->addDvdPageToArray(listPage);
    const auto addTitle = [&](const std::shared_ptr<MediaData> &clip) {
        auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(listPage);
        title->addMediaData(clip);
        clip->flushSuperTitleData(title);
        listPage->addTitleData(title);
    };
    // The chapter question answered "YES", as a person does for the PAL clip.
    const ListImport::Batch batch = ListImport::createMediaDataAlertApplyChaptersWithPaths(
        media.videos, [] { return true; }, roots);
    if (batch.medias.size() != size_t(media.videos.size()))
        return QStringLiteral("a video was not imported");
    for (const auto &clip : batch.medias)
        addTitle(clip);
    const auto slideshow = ListImport::createMediaDataWithImagePaths(media.photos, roots);
    const auto movie = slideshow && slideshow->vcmovie()
        ? std::dynamic_pointer_cast<ImageRenderVideo>(slideshow->vcmovie()->movie())
        : nullptr;
    const auto music = MediaItem::itemWithPath(media.slideshowMusic);
    if (!movie || !movie->imageRender() || !music)
        return QStringLiteral("the slideshow was not made");
    movie->imageRender()->setAudioItems({ music });
    addTitle(slideshow);

    DVDMenuStructure::flushDVDResourceBeforeEdit(*roots.dateResource, *roots.dvd);
    DVDPageItemSlots::flushDVDPageEditWhenOpen(*roots.dvd);
    roots.dvd->b_initMenuDrawerInDvd();
    const auto page = listPage->menuPage();
    const auto pageMusic = MusicData::musicDataWithPath(media.menuMusic);
    const auto drawer
        = page ? std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer()) : nullptr;
    if (!page || !pageMusic || !drawer)
        return QStringLiteral("no menu page with a background and music was made");
    BackgroundRenderData::PictureList pictures;
    for (int i = 0; i < 5; ++i) {
        const QImage photo(media.photos[i]);
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPath(media.photos[i]);
        picture->setPreviewImage4_3(backgroundPreview(photo, QSize(640, 480)));
        picture->setPreviewImage16_9(backgroundPreview(photo, QSize(854, 480)));
        pictures.push_back(picture);
    }
    drawer->setImageItemArray(pictures);
    // The music sets the menu's length, the pictures loop under it.
    drawer->setUseRenderDurAsMenuDur(false);
    drawer->b_updateCurrentRenderWithNameOrSizeChanged();
    page->setUse_menu_drawer(true);
    page->setMusic(pageMusic);
    for (const auto &item : page->itemArray())
        if (item->type() == DVDPageItem::Title)
            item->setTitleUseImageFrom(DVDPageItem::ImageFromClips);
    DVDCapacity::b_updateDvdMenuDuration(*roots.dvd);
    return {};
}

} // namespace MotionMenuDisc
