// Chapter lists and chapter jumps through the real dvdauthor: every chapter the description
// keeps must exist on the authored disc, and every button must lead to one of them.
#include "TestSupport.h"
#include "support/TestDisc.h"

#include <authoring/DVDFSMake.h>
#include <authoring/DVDMenuMake.h>

#include <disc/DVDLibrary.h>
#include <disc/DVDVideoVariant.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A title stream encoded as the disc's titles are: DVD MPEG-2 with closed GOPs of the format's
// length from the first frame on, no extra I-frames at picture changes.
QString titleStream(DVDVideoFormat format, double seconds)
{
    const bool pal = format == DVDVideoFormatPAL;
    const QString length = QString::number(seconds, 'f', 2);
    return TestSupport::mediaFixture(
        QStringLiteral("chapters-%1-%2.mpg").arg(pal ? "pal" : "ntsc", length),
        { "-f", "lavfi", "-i",
            pal ? "testsrc=size=720x576:rate=25" : "testsrc=size=720x480:rate=30000/1001", "-f",
            "lavfi", "-i", "sine=sample_rate=48000", "-t", length, "-target",
            pal ? "pal-dvd" : "ntsc-dvd", "-aspect", "4:3", "-g",
            QString::number(DVDVideoVariant::forFormat(format).gopFrames), "-flags", "+cgop",
            "-sc_threshold", "1000000000" });
}

// Seconds from "hh:mm:ss.mmm".
double lsdvdSeconds(const QRegularExpressionMatch &m, int first)
{
    return m.captured(first).toInt() * 3600 + m.captured(first + 1).toInt() * 60
        + m.captured(first + 2).toInt() + m.captured(first + 3).toInt() / 1000.0;
}

// The disc folder read back by dvdunauthor into a folder of its own: its dvdauthor XML.
QString unauthor(const QString &disc, const QString &folder)
{
    QProcess dvdunauthor;
    dvdunauthor.setWorkingDirectory(folder);
    dvdunauthor.start(QStringLiteral("dvdunauthor"), { disc });
    if (!dvdunauthor.waitForFinished(60000))
        return {};
    return QString::fromUtf8(TestSupport::readFile(folder + QStringLiteral("/dvdauthor.xml")));
}

struct RealChapterCase
{
    const char *what;
    DVDVideoFormat format;
    std::vector<double> chapters;
    // Disc chapter each button (one per chapter, in order) leads to.
    std::vector<int> buttonChapters;
};

TEST(DVDChapterAuthoring, EveryChapterAndEveryButtonJumpExistsOnTheDisc)
{
    const RealChapterCase cases[] = {
        // The last start lies in the title's last, partial GOP, on the GOP of the one before.
        { "start in the last GOP", DVDVideoFormatNTSC, { 4.55, 0.62, 0.03 }, { 1, 2, 2 } },
        // 600 ms apart, less than an NTSC GOP of 600.6 ms: both go to one GOP.
        { "600 ms apart", DVDVideoFormatNTSC, { 9.91, 0.60, 1.49 }, { 1, 2, 2 } },
        // Halfway between two GOP starts goes to the earlier one.
        { "PAL halfway", DVDVideoFormatPAL, { 0.9, 0.6, 1.5 }, { 1, 2, 3 } },
    };
    int run = 0;
    for (const RealChapterCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString work = TestSupport::freshFolder(QStringLiteral("chapter-disc-%1").arg(run++));
        double seconds = 0;
        for (double d : c.chapters)
            seconds += d;
        const QString stream = titleStream(c.format, seconds);
        const QString menuVideo = titleStream(c.format, 1);
        ASSERT_FALSE(stream.isEmpty());
        ASSERT_FALSE(menuVideo.isEmpty());

        auto library = std::make_shared<DVDLibrary>();
        DVDLibrary &lib = *library;
        lib.setFormat(c.format);
        lib.setMenuLoop(true);
        auto title = std::make_shared<TestTitle>();
        auto page = std::make_shared<TestMenuPage>();
        for (size_t i = 0; i < c.chapters.size(); ++i) {
            auto chapter = title->addChapter(c.chapters[i]);
            auto button = page->addElement(QStringLiteral("c%1").arg(i), TestMenuElement::Slot,
                QRectF(100, 360 - 100 * double(i), 200, 60));
            linkElementToChapter(button, title, chapter);
        }
        lib.setTitles({ title });
        lib.setMenus({ page });
        const auto kept = lib.authoredChapters(title);

        ASSERT_TRUE(QFile::copy(stream, work + QStringLiteral("/title0.dvd")));
        DVDMenuMake menu;
        menu.makeMenu(page, library, work + QStringLiteral("/menu0.dvd"), menuVideo, work);
        ASSERT_TRUE(menu.start()) << menu.failureReason().toStdString();
        DVDFSMake fs;
        fs.dvd(library, work);
        ASSERT_TRUE(fs.start()) << fs.failureReason().toStdString();

        // The chapters on the disc start where the description says dvdauthor puts them.
        const auto listing
            = TestSupport::runProgram("lsdvd", { "-c", work + QStringLiteral("/dvd.dvdmedia") });
        ASSERT_EQ(listing.exitCode, 0) << listing.errors.toStdString();
        const QString text = QString::fromUtf8(listing.output);
        const QRegularExpression chapterLine(
            QStringLiteral("Chapter: (\\d+), Length: (\\d+):(\\d+):(\\d+)\\.(\\d+)"));
        std::vector<double> starts;
        double at = 0;
        for (auto m = chapterLine.globalMatch(text); m.hasNext();) {
            starts.push_back(at);
            at += lsdvdSeconds(m.next(), 2);
        }
        ASSERT_EQ(starts.size(), size_t(kept.size())) << text.toStdString();
        const DVDVideoVariant &variant = lib.videoVariant();
        const double gopSeconds
            = double(variant.gopFrames * variant.frameNumerator) / variant.frameDenominator;
        for (qsizetype k = 0; k < kept.size(); ++k)
            EXPECT_NEAR(starts[size_t(k)], double(kept[k].gop) * gopSeconds, 0.05) << k;

        // Every button leads to a chapter the disc has, the one at or before its own.
        const QString xml = unauthor(work + QStringLiteral("/dvd.dvdmedia"),
            TestSupport::freshFolder(QStringLiteral("chapter-disc-unauthored")));
        const QString menus = xml.left(xml.indexOf(QStringLiteral("<titles>")));
        std::vector<int> jumps;
        const QRegularExpression jump(QStringLiteral("jump title 1 chapter (\\d+)"));
        for (auto m = jump.globalMatch(menus); m.hasNext();)
            jumps.push_back(m.next().captured(1).toInt());
        EXPECT_EQ(jumps, c.buttonChapters) << menus.toStdString();
        for (int chapter : jumps)
            EXPECT_LE(chapter, int(starts.size()));
    }
}

} // namespace
