// Chapter lists and chapter jumps through the real dvdauthor: every chapter the description
// keeps must exist on the authored disc, on its planned frame, and every button must lead to
// one of them.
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
// length from the first frame on, no extra I-frames at picture changes, and a GOP opened at
// each chapter frame after the first and a shortest VOBU before it, so that the chapter opens
// a VOBU of its own.
QString titleStream(
    DVDVideoFormat format, double seconds, const std::vector<int64_t> &chapterFrames)
{
    const bool pal = format == DVDVideoFormatPAL;
    const DVDVideoVariant &variant = DVDVideoVariant::forFormat(format);
    const QString length = QString::number(seconds, 'f', 2);
    // By frame number: ffmpeg's times would land a frame early.
    QStringList keys { QStringLiteral("eq(n,0)") };
    for (const int64_t frame : chapterFrames)
        for (const int64_t key : { frame - variant.vobuFrames, frame })
            keys << QStringLiteral("eq(n,%1)").arg(key);
    const QString keyTimes = QStringLiteral("expr:") + keys.join(QLatin1Char('+'));
    return TestSupport::mediaFixture(QStringLiteral("chapters-%1-%2-%3.mpg")
                                         .arg(pal ? "pal" : "ntsc", length)
                                         .arg(qHash(keyTimes), 0, 16),
        { "-f", "lavfi", "-i",
            pal ? "testsrc=size=720x576:rate=25" : "testsrc=size=720x480:rate=30000/1001", "-f",
            "lavfi", "-i", "sine=sample_rate=48000", "-t", length, "-target",
            pal ? "pal-dvd" : "ntsc-dvd", "-aspect", "4:3", "-g",
            QString::number(variant.gopFrames), "-flags", "+cgop", "-sc_threshold", "1000000000",
            "-force_key_frames", keyTimes });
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
        // The last start lies on the title's last frame: one with the chapter before.
        { "start on the last frame", DVDVideoFormatNTSC, { 4.55, 0.62, 0.03 }, { 1, 2, 2 } },
        // 600 ms apart, more than a shortest VOBU: both kept, off the 18-frame grid.
        { "600 ms apart", DVDVideoFormatNTSC, { 9.91, 0.60, 1.49 }, { 1, 2, 3 } },
        // Halfway between two frames goes to the later one.
        { "PAL halfway", DVDVideoFormatPAL, { 0.9, 0.6, 1.5 }, { 1, 2, 3 } },
        // Two chapters a shortest VOBU apart, and one closer.
        { "PAL close", DVDVideoFormatPAL, { 2.0, 0.4, 0.2, 1.4 }, { 1, 2, 3, 3 } },
    };
    int run = 0;
    for (const RealChapterCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString work = TestSupport::freshFolder(QStringLiteral("chapter-disc-%1").arg(run++));
        double seconds = 0;
        for (double d : c.chapters)
            seconds += d;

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
        std::vector<int64_t> chapterFrames;
        for (qsizetype k = 1; k < kept.size(); ++k)
            chapterFrames.push_back(kept[k].frame);
        const QString stream = titleStream(c.format, seconds, chapterFrames);
        const QString menuVideo = titleStream(c.format, 1, {});
        ASSERT_FALSE(stream.isEmpty());
        ASSERT_FALSE(menuVideo.isEmpty());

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
        for (qsizetype k = 0; k < kept.size(); ++k)
            EXPECT_NEAR(
                starts[size_t(k)], variant.frameSeconds(kept[k].frame), variant.frameSeconds(1) / 2)
                << k;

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
