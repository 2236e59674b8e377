/*
 * Supplies project tests with media files, a fully linked sample project and helpers to compare
 * what is on disk. The media functions describe a file as ffmpeg arguments and get it through
 * TestSupport, which returns its path. buildSample copies such files into a fresh folder and
 * builds the project upwards: sources, clips, titles, list pages, then menu pages and their items.
 * Most links run both ways and are set by hand on both ends, so a new object needs its back link
 * as well. The remaining functions read or change files without knowing the project.
 */
#include "support/ProjectFixtures.h"

#include "TestSupport.h"
#include "support/NumberedFrames.h"

#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/CustomButtonImageResource.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <slideshow/MediaItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowItem.h>
#include <timeline/LMFFMovie.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>

namespace ProjectFixtures {

namespace {

// The template set the application ships, for the default buttons, frames and backgrounds
// of new menu pages and items; set before anything asks for the template library.
const bool resourcesSet = [] {
    // Runs while the program's globals are initialised. A value already in the environment wins,
    // so a run can use another resource folder.
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    // The value itself carries nothing; the constant exists so that the lambda runs.
    return true;
}();

// Arguments for one generated ffmpeg input. Inputs are numbered in the order they are joined,
// which the -map options rely on.
QStringList lavfi(const QString &graph)
{
    return { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph };
}

// Splits at spaces and knows no quoting, so paths, which may hold spaces, are added as list
// entries of their own.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Cuts a clip from a source, start and end in microseconds. The range sits between the two: it
// knows its source and its clip, and both of them know it. One source may carry several ranges, as
// with the two chapters in buildSample.
std::shared_ptr<MediaData> clipOf(const std::shared_ptr<SectionDataResource> &source, int64_t start,
    int64_t end, const std::shared_ptr<DVDResource> &dvd, const QString &name)
{
    auto range = std::make_shared<MediaSectionItem>();
    range->setSuperResource(source);
    range->setStartTimeInMedia(start);
    range->setEndTimeInMedia(end);
    source->addMediaSectionItem(range);
    auto clip = std::make_shared<MediaData>();
    clip->setSectionItem(range);
    range->setAssociatedMedia(clip);
    clip->setVcmovie(SectionDataResource::createVcmovieWithSectionDataSource(source, dvd));
    clip->setName(name);
    clip->setPreviewImage(TestSupport::patternImage(48, 27));
    return clip;
}

std::shared_ptr<DVDPageItem> itemFor(const Platform::ObjectPtr &media, const QRectF &frame)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setMedia(media);
    item->setFrame(frame);
    return item;
}

} // namespace

QString video()
{
    // Input 0 is the picture and input 1 the tone; -ac 2 turns the mono sine into stereo. At 25
    // pictures a second for 2 s the file has 50 pictures.
    return TestSupport::mediaFixture(QStringLiteral("velmora-video-2s.mp4"),
        lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=2"))
            + lavfi(QStringLiteral("sine=sample_rate=48000:duration=2"))
            + words("-map 0:v -map 1:a -ac 2 -c:v mpeg4 -q:v 5 -c:a aac"));
}

QString tenthSecondVideo()
{
    // The test source has no duration and would run forever; -frames:v 1 ends it after one
    // picture, which lasts 0.1 s at 10 a second.
    return TestSupport::mediaFixture(QStringLiteral("velmora-video-0.1s.mp4"),
        lavfi(QStringLiteral("testsrc=size=160x120:rate=10"))
            + words("-frames:v 1 -c:v mpeg4 -q:v 5"));
}

QString shortVideo()
{
    // Three pictures at 10 a second make 0.3 s, again ended by the picture count.
    return TestSupport::mediaFixture(QStringLiteral("velmora-video-0.3s.mp4"),
        lavfi(QStringLiteral("testsrc=size=160x120:rate=10"))
            + words("-frames:v 3 -c:v mpeg4 -q:v 5"));
}

QString audio()
{
    // Plain PCM adds no encoder delay or padding, so the length stays at 2 s.
    return TestSupport::mediaFixture(QStringLiteral("velmora-audio-2s.wav"),
        lavfi(QStringLiteral("sine=frequency=660:sample_rate=48000:duration=2"))
            + words("-ac 2 -c:a pcm_s16le"));
}

// Makes a 30 s video with a chapter at each mark, in seconds and rising order. A chapter ends
// where the next begins, the last at 30 s, so marks must stay below 30. Marks 0 and 12.5 give
// chapters of 0 to 12500 and 12500 to 30000 ms. No marks give a video without chapters.
QString chapteredVideo(const std::vector<double> &marks)
{
    QString name = QStringLiteral("velmora-chapters");
    QByteArray metadata = ";FFMETADATA1\n";
    for (size_t i = 0; i < marks.size(); ++i) {
        const double end = i + 1 < marks.size() ? marks[i + 1] : 30.0;
        metadata += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\n")
                        .arg(qRound64(marks[i] * 1000))
                        .arg(qRound64(end * 1000))
                        .toUtf8();
        // The marks are part of the name because fixtures are reused by name: 0 and 12.5 give
        // velmora-chapters-0-12500, and other marks get a file of their own.
        name += QStringLiteral("-%1").arg(qRound64(marks[i] * 1000));
    }
    const QString metadataPath = TestSupport::inputFixture(name + QStringLiteral(".txt"), metadata);
    // Input 1 is the metadata text, from which -map_chapters 1 takes the chapters. With -g 10 at
    // 10 pictures a second, key frames are at most a second apart.
    return TestSupport::mediaFixture(name + QStringLiteral(".mkv"),
        lavfi(QStringLiteral("testsrc=size=160x120:rate=10:duration=30"))
            + QStringList { QStringLiteral("-i"), metadataPath }
            + words("-map 0:v -map_chapters 1 -c:v mpeg4 -q:v 5 -g 10"));
}

QString concatScriptWithChapters(const std::vector<double> &marks)
{
    // The video is made without marks, so the only chapters a reader can find are those of the
    // script.
    const QString video = chapteredVideo({});
    if (video.isEmpty())
        return {};
    QString name = QStringLiteral("velmora-concat");
    QString script = QStringLiteral("ffconcat version 1.0\n");
    for (size_t i = 0; i < marks.size(); ++i) {
        const double end = i + 1 < marks.size() ? marks[i + 1] : 30.0;
        // The script takes seconds where the metadata above takes milliseconds: marks 0 and 12.5
        // give "chapter 0 0 12.5" and "chapter 1 12.5 30".
        script += QStringLiteral("chapter %1 %2 %3\n").arg(i).arg(marks[i]).arg(end);
        name += QStringLiteral("_%1").arg(marks[i]);
    }
    // A plain name in the script's own folder (both are fixtures), as the demuxer's safe
    // mode takes it.
    script += QStringLiteral("file %1\nduration 30\n").arg(QFileInfo(video).fileName());
    return TestSupport::inputFixture(name + QStringLiteral(".ffconcat"), script.toUtf8());
}

QString numberedVideo(int seconds)
{
    // Every picture a key frame, so that a seek lands on the picture asked for.
    static const NumberedFrames::Clip six { "velmora_intra_6s", "mp4",
        "-c:v mpeg4 -q:v 3 -g 1 -c:a aac", 10, 1, 60, true };
    static const NumberedFrames::Clip sixty { "velmora_intra_60s", "mp4",
        "-c:v mpeg4 -q:v 3 -g 1 -c:a aac", 10, 1, 600, true };
    // The argument chooses between two clips and does not set a length: 5 or 59 gives the 6 s
    // clip, 60 or more the 60 s one.
    return NumberedFrames::make(seconds >= 60 ? sixty : six);
}

QString hdVideo()
{
    return TestSupport::mediaFixture(QStringLiteral("velmora-video-1080p.mp4"),
        lavfi(QStringLiteral("testsrc=size=1920x1080:rate=10:duration=1"))
            + words("-c:v mpeg4 -q:v 10"));
}

QString checkerVideo()
{
    const QString board = TestSupport::buildDir() + QStringLiteral("/fixtures/velmora-checker.png");
    if (!QFileInfo::exists(board)) {
        QImage picture(320, 240, QImage::Format_RGB32);
        // Squares of 8 pixels, black at the top left: x = 8, y = 0 gives 1 and is white, x = 8, y
        // = 8 gives 2 and is black. They line up with the codec's 8 x 8 blocks, so each block of
        // the picture is flat and compression hardly touches the edges.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                picture.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        // Saving does not create folders, so the folder must exist first.
        QDir().mkpath(QFileInfo(board).absolutePath());
        picture.save(board);
    }
    // -loop and -framerate belong to the input and must stand before -i. The looped picture has no
    // end of its own; -t 3 stops it after 75 pictures.
    return TestSupport::mediaFixture(QStringLiteral("velmora-checker-3s.mp4"),
        words("-loop 1 -framerate 25 -i") + QStringList { board }
            + words("-t 3 -c:v mpeg4 -q:v 2 -pix_fmt yuv420p"));
}

QString twoTrackVideo()
{
    // The tracks differ in pitch, 440 Hz in the first and 880 Hz in the second, so the decoded
    // sound tells which one was chosen.
    return TestSupport::mediaFixture(QStringLiteral("velmora-video-two-tracks.mkv"),
        lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=2"))
            + lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"))
            + lavfi(QStringLiteral("sine=frequency=880:sample_rate=48000:duration=2"))
            + words("-map 0:v -map 1:a -map 2:a -ac 2 -c:v mpeg4 -q:v 5 -c:a aac"));
}

QString latin1Subtitle()
{
    // In Latin-1 the accented letters are single bytes. The first, 0xE9 followed by a space, is
    // not valid UTF-8, so a reader that assumes UTF-8 cannot decode the text. The second cue
    // starts at 1.5 s, exactly where the first ends.
    const QByteArray text = QStringLiteral("1\r\n00:00:00,500 --> 00:00:01,500\r\nCaf\u00e9 "
                                           "cr\u00e8me\r\n\r\n2\r\n00:00:01,500 --> "
                                           "00:00:03,000\r\nNo\u00ebl\r\n")
                                .toLatin1();
    return TestSupport::inputFixture(QStringLiteral("velmora-latin1.srt"), text);
}

// The picture at that time with the movie's edits applied; null when no frame comes or its edited
// image is null.
QImage editedFrameAt(const std::shared_ptr<PlayableMovie> &movie, int64_t time)
{
    QImage picture;
    // The callback writes to a local variable by reference, so this relies on the decoder calling
    // back before it returns.
    movie->decodeImageAtTime(
        time,
        [&](std::shared_ptr<PlayableFrame> frame) {
            const auto edited = frame ? frame->currentEffectImage() : Platform::CIImage();
            if (!edited.isNull())
                picture = edited.render(edited.extent());
        },
        true);
    return picture;
}

// Reduces the picture to one byte a pixel, the form numberOf reads. The row length is passed apart
// from the width because QImage pads rows to 4 bytes: a width of 161 has rows of 164.
int numberShownBy(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    return NumberedFrames::numberOf(
        gray.constBits(), int(gray.bytesPerLine()), gray.width(), gray.height());
}

// The file is found by name alone, so a name must go with one size: a later call with another
// width or height gets the first picture back.
QString picture(const QString &name, int width, int height)
{
    const QString dir = TestSupport::buildDir() + QStringLiteral("/fixtures");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) {
        // Drawn under a name of this process first, so that processes running side by side do not
        // write into the same file.
        const QString partial
            = path + QStringLiteral(".partial-%1.png").arg(QCoreApplication::applicationPid());
        if (TestSupport::patternImage(width, height).save(partial, "PNG"))
            TestSupport::publishFixture(partial, path);
    }
    return QFileInfo::exists(path) ? path : QString();
}

QString copyInto(const QString &file, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString target
        = folder + QLatin1Char('/') + (name.isEmpty() ? QFileInfo(file).fileName() : name);
    // QFile::copy refuses to overwrite, so an older copy has to go first.
    QFile::remove(target);
    return QFile::copy(file, target) ? target : QString();
}

// Builds one project that has each kind of link at least once: a merged clip, a plain clip, a
// slideshow, a sub page, shared music and a shared button. Missing media is not checked here: a
// copy that failed leaves an empty path in the sample.
Sample buildSample(const QString &name)
{
    Sample s;
    s.mediaFolder = TestSupport::freshFolder(name + QStringLiteral("/media"));
    // Set before the slideshow source loads its photos below, so that their working files land in
    // this sample's folder.
    PhotoItem::updateAppTempPath(TestSupport::freshFolder(name + QStringLiteral("/photo-work")));
    s.videoA = copyInto(video(), s.mediaFolder, QStringLiteral("holiday.mp4"));
    // The same MP4 data under another name and extension, which makes it a second source with a
    // path of its own.
    s.videoB = copyInto(video(), s.mediaFolder, QStringLiteral("beach.mov"));
    s.pageMusic = copyInto(audio(), s.mediaFolder, QStringLiteral("theme.wav"));
    s.slideshowMusic = copyInto(audio(), s.mediaFolder, QStringLiteral("slides.wav"));
    s.button = copyInto(picture(QStringLiteral("velmora-button.png"), 80, 70), s.mediaFolder,
        QStringLiteral("play-button.png"));
    // The widths 400, 440 and 480 tell the photos apart; each goes with its own fixture name, as
    // picture() needs.
    for (int i = 0; i < 3; ++i)
        s.photos << copyInto(
            picture(QStringLiteral("velmora-photo-%1.png").arg(i), 400 + 40 * i, 300),
            s.mediaFolder, QStringLiteral("photo-%1.png").arg(i));

    auto dvd = std::make_shared<DVDResource>();
    auto content = std::make_shared<DataResource>();
    s.roots = { dvd, content };
    dvd->setAspectType(0);
    dvd->setDvdFormat(0);
    dvd->setDvdBitrate(6000);
    dvd->setLoopVideo(true);
    dvd->setBorderWidth(2.5);
    dvd->setBorderColor(QColor::fromRgbF(0.25, 0.5, 0.75, 1));

    // Sources and their clips.
    s.sourceA = SectionDataResource::resourceWithPath(s.videoA);
    s.sourceB = SectionDataResource::resourceWithPath(s.videoB);
    s.slideshowSource = SectionDataResource::resourceWithImagePaths(s.photos);
    const auto slideshow = s.slideshowSource->imageSource();
    // Must come before slideshowDuration() is read for the clip below, or the clip would be cut to
    // the length of other photo times.
    slideshow->oSlideshowItem()->setDDuration(4.0);
    slideshow->setBKeepStandardRatio(false);
    auto slideshowMusic = MediaItem::itemWithPath(s.slideshowMusic);
    slideshowMusic->vcmovie()->setFadeIn(300000);
    slideshow->setAudioItems({ slideshowMusic });
    for (const auto &source : { s.sourceA, s.sourceB, s.slideshowSource })
        content->addSectionDataResourceToArray(source);

    // Two neighbouring ranges of one source, 0 to 1 s and 1 to 2 s, which the merged clip later
    // joins.
    s.chapter1 = clipOf(s.sourceA, 0, 1000000, dvd, QStringLiteral("holiday 1"));
    s.chapter2 = clipOf(s.sourceA, 1000000, 2000000, dvd, QStringLiteral("holiday 2"));
    // A trim of 0.2 to 0.8 s inside the clip's own range of 0 to 1 s, so range and trim hold
    // different values.
    s.chapter1->vcmovie()->setTrimStart(200000);
    s.chapter1->vcmovie()->setTrimStop(800000);
    // The picture edits exist only on this movie class; with another class the sample goes without
    // them.
    if (auto movie = std::dynamic_pointer_cast<LMFFMovie>(s.chapter1->ffmovie())) {
        movie->setHflip(true);
        movie->setSaturation(1.5f);
    }
    s.clipB = clipOf(s.sourceB, 0, 2000000, dvd, QStringLiteral("beach"));
    s.clipB->setPath(s.videoB);
    s.clipB->setAudioTreamTag(1);
    auto keep1 = std::make_shared<MovieTrimItem>();
    // These items count in seconds, not in microseconds like the trims above: the parts run from
    // 0.25 to 0.75 s and from 1.25 to 1.75 s, with half a second between them.
    keep1->setStart(0.25);
    keep1->setDuration(0.5);
    keep1->setFadeIn(0.1);
    auto keep2 = std::make_shared<MovieTrimItem>();
    keep2->setStart(1.25);
    keep2->setDuration(0.5);
    s.clipB->vcmovie()->setTrimArray({ keep1, keep2 });
    s.chapter1->setPath(s.videoA);
    s.chapter2->setPath(s.videoA);
    // The slideshow gives its length in seconds and a range takes microseconds.
    // setImageDataDuration below gets the same length in seconds, and the two must agree.
    s.slideshowClip = clipOf(s.slideshowSource, 0,
        int64_t(slideshow->slideshowDuration() * 1000000), dvd, QStringLiteral("PhotoSlideshow"));
    s.slideshowClip->setIsImageData(true);
    s.slideshowClip->setImageDataDuration(slideshow->slideshowDuration());

    // The list: a merged clip of two chapters and a plain clip in title 1, the slideshow in
    // title 2.
    s.listPage1 = std::make_shared<DVDPageData>();
    s.listPage1->setName(QStringLiteral("Menu Page_1"));
    s.listPage2 = std::make_shared<DVDPageData>();
    s.listPage2->setName(QStringLiteral("Menu Page_2"));
    s.title1 = std::make_shared<DVDTitleData>();
    s.title1->setName(QStringLiteral("Title_1"));
    s.title2 = std::make_shared<DVDTitleData>();
    s.title2->setName(QStringLiteral("Title_2"));
    s.merged = std::make_shared<MediaData>();
    s.merged->setName(QStringLiteral("holiday"));
    s.merged->setHasSubMedia(true);
    // The merged clip lists its chapters, and each chapter is told its merged clip next. The
    // chapters are not added to the title themselves; they are reached through the merged clip.
    s.merged->setSubMediaArray({ s.chapter1, s.chapter2 });
    s.chapter1->flushSuperMediaData(s.merged);
    s.chapter2->flushSuperMediaData(s.merged);
    for (const auto &clip : { s.merged, s.clipB }) {
        // Title and clip are linked from both ends; the same is done for title 2 and for the list
        // pages below.
        s.title1->addMediaData(clip);
        clip->flushSuperTitleData(s.title1);
    }
    s.title2->addMediaData(s.slideshowClip);
    s.slideshowClip->flushSuperTitleData(s.title2);
    s.listPage1->addTitleData(s.title1);
    s.title1->setSuperPage(s.listPage1);
    s.listPage2->addTitleData(s.title2);
    s.title2->setSuperPage(s.listPage2);
    content->addDvdPageToArray(s.listPage1);
    content->addDvdPageToArray(s.listPage2);

    // The menus: two top pages sharing one music and one custom play button, and the sub
    // page of title 1.
    s.music = MusicData::musicDataWithPath(s.pageMusic);
    // The music starts half a second into its 2 s file.
    s.music->vcmovie()->setTrimStart(500000);
    s.customButton = CustomButtonImageResource::createCustomButtonResourceWithPath(s.button);
    s.customButton->setType(CustomButtonImageResource::Play);
    dvd->addCustomButtonImageResource(s.customButton);
    s.top1 = std::make_shared<DVDPage>();
    s.top1->setMedia(s.listPage1);
    s.top1->setMenuDuration(20);
    s.sub1 = std::make_shared<DVDPage>();
    // The sub page stands for title 1 and names its parent page; the way down to it is the title's
    // item, set below.
    s.sub1->setIsSubPage(true);
    s.sub1->setMedia(s.title1);
    s.sub1->setSuperPage(s.top1);
    s.top2 = std::make_shared<DVDPage>();
    s.top2->setMedia(s.listPage2);
    s.titleItem1 = itemFor(s.title1, QRectF(113.5, 285, 200, 150));
    s.titleItem1->setHasSubPage(true);
    s.titleItem1->setSubPage(s.sub1);
    s.titleItem1->setTitleUseImageFrom(1);
    s.titleItem1->setTitleVideoImage(TestSupport::patternImage(32, 24));
    s.titleItem2 = itemFor(s.title2, QRectF(220, 165, 200, 150));
    s.mergedItem = itemFor(s.merged, QRectF(10, 20, 200, 150));
    s.clipBItem = itemFor(s.clipB, QRectF(300, 20, 200, 150));
    // itemFor has already pointed each item at its media; these calls add the way back from media
    // to item.
    s.merged->setMenuItem(s.mergedItem);
    s.merged->setIsTitle(true);
    s.clipB->setMenuItem(s.clipBItem);
    s.title1->setMenuItem(s.titleItem1);
    s.title2->setMenuItem(s.titleItem2);
    // Only the top pages show their play button; the sub page holds just the two clips of title 1.
    s.top1->setItemArray({ s.titleItem1, s.top1->playButtonItem() });
    s.top2->setItemArray({ s.titleItem2, s.top2->playButtonItem() });
    s.sub1->setItemArray({ s.mergedItem, s.clipBItem });
    for (const auto &page : { s.top1, s.top2 }) {
        // Both top pages are handed the same two objects, not equal ones, and the sub page gets
        // neither.
        page->setMusic(s.music);
        page->playButtonItem()->setButtonResource(s.customButton);
    }
    // The way back from list page to menu page, the counterpart of setMedia above.
    s.listPage1->setMenuPage(s.top1);
    s.listPage2->setMenuPage(s.top2);
    // The second top page shows a slideshow of two pictures behind its items; the others get
    // the default background drawer, as the shell gives every page it adds.
    s.pageSlideshow = BackgroundRenderData::defaultDrawer();
    BackgroundRenderData::PictureList pictures;
    // The pictures have only previews here; nothing is written at their paths. For width 64 the
    // previews are 64 x 36 and 64 x 48, exactly 16:9 and 4:3.
    for (const int width : { 64, 48 }) {
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPath(s.mediaFolder + QStringLiteral("/background-%1.png").arg(width));
        picture->setPreviewImage16_9(TestSupport::patternImage(width, 36));
        picture->setPreviewImage4_3(TestSupport::patternImage(width, 48));
        pictures.push_back(picture);
    }
    s.pageSlideshow->setImageItemArray(pictures);
    s.top2->setMenu_drawer(s.pageSlideshow);
    s.top2->setUse_menu_drawer(true);
    // The sub page stands between the top pages, right after its parent.
    dvd->setPageArray({ s.top1, s.sub1, s.top2 });
    // Runs last, when the project has its pages and the second top page already has its own
    // drawer.
    dvd->b_initMenuDrawerInDvd();
    return s;
}

// Tells whether a file was replaced or rewritten in place: writing into it keeps the number, while
// renaming a new file over it brings another. 0 means that the file could not be examined.
uint64_t inodeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_ino;
}

// The contents of the files below a folder, hidden ones included, by their path inside it. Folders
// have no entry, so an empty one leaves no trace.
std::map<QString, QByteArray> snapshotOf(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Cutting off the folder makes snapshots of two places comparable: /a/b/c/d.txt below /a/b
        // becomes /c/d.txt. Give both folders without a closing slash, or the keys differ.
        files[file.mid(folder.size())] = TestSupport::readFile(file);
    }
    return files;
}

QString testOutputFolder(const QString &name)
{
    const QString folder = TestSupport::buildDir() + QStringLiteral("/test-output/") + name;
    // Each call empties the folder, so tests that may run side by side need different names.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// Has the Python script write a changed archive; the words of the operation follow the two paths
// as separate arguments. On failure the script's error output goes to the test log, as the caller
// only learns false.
bool craftArchive(const QString &from, const QString &to, const QStringList &operation)
{
    const TestSupport::ProgramResult run = TestSupport::runProgram(QStringLiteral("python3"),
        QStringList {
            QStringLiteral(VELMORA_SOURCE_DIR "/tests/Velmora/support/craft_archive.py"), from, to }
            + operation);
    if (run.exitCode != 0)
        qWarning("craft_archive.py failed: %s", run.errors.constData());
    return run.exitCode == 0;
}

} // namespace ProjectFixtures
