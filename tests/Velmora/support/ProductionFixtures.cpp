/*
 * Builds the parts of a disc in layers: sound and photos on disk, clips cut from them, chapters of
 * clips, titles of chapters, and menu pages with their items. Media files are kept in the build
 * folder and reused, while the model objects are made anew by each call. Pages and buttons have to
 * be linked with openSubPage and setPages before authorDisc, which writes out what the library
 * describes at that moment and runs dvdauthor on it.
 */
#include "support/ProductionFixtures.h"

#include "TestSupport.h"
#include "support/MenuFixtures.h"

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <authoring/DVDProgramRunner.h>
#include <disc/DVDLibrary.h>

#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowItem.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdint>

namespace ProductionFixtures {

QString music(int seconds, const QString &extension)
{
    return TestSupport::sineMusic(seconds, extension);
}

// The longest run of digital silence (all channels zero) in a file, seconds, between its
// first and last sound, as ffmpeg decodes it to 16-bit PCM at 48 kHz stereo; -1 on failure.
double longestSilenceInside(const QString &path)
{
    const QByteArray decoded = TestSupport::decodedPcm(path);
    // Less than one stereo frame (two 16-bit samples, 4 bytes) counts as a failed decode.
    if (decoded.size() < 4)
        return -1;
    const auto *pcm = reinterpret_cast<const int16_t *>(decoded.constData());
    const qsizetype frames = decoded.size() / 4;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < frames; ++i)
        if (pcm[2 * i] != 0 || pcm[2 * i + 1] != 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    qsizetype longest = 0, run = 0;
    // Silence before the first and after the last sound is left out. With left samples 0 0 5 0 0 0
    // 7 0 and a silent right channel, first is 2, last is 6 and longest is 3, so the result is 3 /
    // 48000 s. An all-silent file leaves first at -1, skips the loop and gives 0, not -1.
    for (qsizetype i = first; first >= 0 && i <= last; ++i) {
        run = pcm[2 * i] == 0 && pcm[2 * i + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / 48000;
}

QString solidPhoto(const QColor &colour)
{
    const QString dir = TestSupport::buildDir() + QStringLiteral("/fixtures");
    QDir().mkpath(dir);
    // The name "#rrggbb" loses its hash, so red becomes velmora-photo-ff0000.png; alpha is not
    // part of it.
    const QString path = dir + QStringLiteral("/velmora-photo-%1.png").arg(colour.name().mid(1));
    if (!QFileInfo::exists(path)) {
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(colour);
        // The process id keeps test processes that draw the same colour at once from writing into
        // one file; only a completely saved picture is published.
        const QString partial
            = path + QStringLiteral(".partial-%1.png").arg(QCoreApplication::applicationPid());
        if (picture.save(partial, "PNG"))
            TestSupport::publishFixture(partial, path);
    }
    // Asks for the file, not for the result of the save, so a photo published by another process
    // meanwhile counts too.
    return QFileInfo::exists(path) ? path : QString();
}

std::shared_ptr<RenderItem> solidSlideshow(const QColor &colour, int count, double perPhoto)
{
    // The list names the same file count times; it is drawn at most once, as later calls find it.
    return photoSlideshow(QList<QColor>(count, colour), perPhoto);
}

std::shared_ptr<RenderItem> photoSlideshow(const QList<QColor> &colours, double perPhoto)
{
    PhotoItem::updateAppTempPath(TestSupport::scratchDir() + QStringLiteral("/slideshow-work"));
    QStringList paths;
    for (const QColor &colour : colours)
        paths << solidPhoto(colour);
    auto item = RenderItem::renderItemWithPhotoPaths(paths);
    if (item && item->oSlideshowItem())
        item->oSlideshowItem()->setDDuration(perPhoto);
    return item;
}

std::shared_ptr<VCMovie> clipOf(const QString &path, int64_t start, int64_t stop)
{
    auto clip = VCMovie::movieWithPath(path);
    if (clip) {
        clip->setTrimStart(start);
        clip->setTrimStop(stop);
    }
    return clip;
}

std::shared_ptr<DVDChapterVideo> chapterOf(
    DVDChapterVideo::MovieList clips, const Platform::ObjectPtr &item)
{
    auto chapter = std::make_shared<DVDChapterVideo>();
    chapter->setMovies(std::move(clips));
    if (item)
        chapter->setTitles({ item });
    return chapter;
}

std::shared_ptr<DVDTitleVideo> titleOf(DVDTitleVideo::ChapterList chapters)
{
    auto title = std::make_shared<DVDTitleVideo>();
    title->setChapters(std::move(chapters));
    return title;
}

std::shared_ptr<DVDPageItem> itemAt(const QRectF &frame)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setFrame(frame);
    return item;
}

std::shared_ptr<DVDPage> pageOf(double seconds, DVDPage::ItemList items, const QColor &colour)
{
    auto page = std::make_shared<DVDPage>();
    page->setMenuDuration(seconds);
    page->setMenu_drawer(std::make_shared<MenuFixtures::SolidDrawer>(colour));
    page->setUse_menu_drawer(true);
    page->setItemArray(std::move(items));
    return page;
}

QString authorDisc(const DVDLibrary &disc, const QString &work)
{
    if (!TestSupport::writeFile(
            work + QStringLiteral("/author.xml"), disc.authorContent().toUtf8()))
        return QStringLiteral("cannot write author.xml");
    QProcess dvdauthor;
    dvdauthor.setWorkingDirectory(work);
    dvdauthor.setProcessEnvironment(DVDProgramRunner::toolEnvironment(disc.format()));
    dvdauthor.start(QStringLiteral("dvdauthor"),
        { QStringLiteral("-x"), QStringLiteral("author.xml"), QStringLiteral("-o"),
            QStringLiteral("dvd.dvdmedia") });
    // Also false when dvdauthor could not be started, so a missing program ends here as well,
    // without the two-minute wait.
    if (!dvdauthor.waitForFinished(120000))
        return QStringLiteral("dvdauthor did not finish");
    // An exit code has a meaning only after a normal exit, so a crash is ruled out first.
    if (dvdauthor.exitStatus() != QProcess::NormalExit || dvdauthor.exitCode() != 0)
        return QString::fromUtf8(dvdauthor.readAllStandardError());
    return {};
}

void openSubPage(const std::shared_ptr<DVDPageItem> &button, const std::shared_ptr<DVDPage> &sub)
{
    sub->setParent(button);
    button->setHasSubPage(true);
    button->setSubPage(sub);
}

void setPages(
    const std::shared_ptr<DVDLibrary> &disc, const std::vector<std::shared_ptr<DVDPage>> &pages)
{
    QList<Platform::ObjectPtr> menus;
    for (const auto &page : pages) {
        menus << page;
        // The link back from page to disc is set here too, so a page must not be shared between
        // two discs.
        page->setDvd(disc);
    }
    disc->setMenus(menus);
}

} // namespace ProductionFixtures
