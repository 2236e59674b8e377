/*
 * Checks the helpers for picture geometry, picture loading, title drawing and canvas redraws.
 * Loading and drawing are judged by the pixels they produce. The redraw test installs a recording
 * editor and pumps the event loop by hand, so it can see what has happened before and after queued
 * calls run.
 */
#include <AppExtention/Function/ControllerFunction.h>

#include "TestSupport.h"
#include "support/RecordingMenuEditor.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <thread>

namespace {

// The shorter fit decides: 1440 wide allows 1440 * 9 / 16 = 810 of 1080 high, and the spare 270 is
// split into 135 on both sides. At 2560 by 1080 the height decides, giving 1920 wide with 320 left
// and right.
TEST(ControllerFunction, LargestCentred16By9Rectangle)
{
    struct Case
    {
        QSizeF size;
        QRectF expected;
    };
    const Case cases[] = {
        { { 1920, 1080 }, { 0, 0, 1920, 1080 } },
        { { 1440, 1080 }, { 0, 135, 1440, 810 } },
        { { 2560, 1080 }, { 320, 0, 1920, 1080 } },
        { { 640, 480 }, { 0, 60, 640, 360 } },
        { { 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const Case &c : cases) {
        const QRectF r = ControllerFunction::imageCanvasWithMax16_9RectWithImage(c.size);
        EXPECT_DOUBLE_EQ(r.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(r.y(), c.expected.y());
        EXPECT_DOUBLE_EQ(r.width(), c.expected.width());
        EXPECT_DOUBLE_EQ(r.height(), c.expected.height());
    }
}

TEST(ControllerFunction, PicturesAreReadAsOneBitmapOrNotAtAll)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("controller-pictures"));
    const QImage pattern = TestSupport::patternImage(30, 20);
    ASSERT_TRUE(pattern.save(dir + QStringLiteral("/p.jpg"), "JPEG"));
    const QImage read = ControllerFunction::getNSImageFromPath(dir + QStringLiteral("/p.jpg"));
    EXPECT_EQ(read.size(), QSize(30, 20));

    // Plain text under a picture's name must give a null image, the same as a file that is not
    // there.
    ASSERT_TRUE(TestSupport::writeFile(dir + QStringLiteral("/not.png"), "no picture here"));
    EXPECT_TRUE(ControllerFunction::getNSImageFromPath(dir + QStringLiteral("/not.png")).isNull());
    EXPECT_TRUE(
        ControllerFunction::getNSImageFromPath(dir + QStringLiteral("/missing.png")).isNull());
}

TEST(ControllerFunction, AnAnimatedPictureGivesItsFirstFrame)
{
    // Two frames: red, then blue.
    const QString gif = TestSupport::mediaFixture(QStringLiteral("red-then-blue.gif"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=red:s=16x8:r=5:d=0.2"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=blue:s=16x8:r=5:d=0.2"), QStringLiteral("-filter_complex"),
            QStringLiteral("[0][1]concat=n=2:v=1"), QStringLiteral("-loop"), QStringLiteral("0") });
    ASSERT_FALSE(gif.isEmpty());
    // With a single frame in the file, the colour checks below would prove nothing about which
    // frame is chosen.
    ASSERT_GT(QImageReader(gif).imageCount(), 1);
    const QImage first = ControllerFunction::getNSImageFromPath(gif);
    ASSERT_EQ(first.size(), QSize(16, 8));
    const QColor pixel = first.pixelColor(8, 4);
    EXPECT_GT(pixel.red(), 200);
    EXPECT_LT(pixel.blue(), 60);

    const QImage again = ControllerFunction::getNSImageFromErrNSImage(first);
    EXPECT_EQ(again.size(), first.size());
    EXPECT_EQ(again.pixelColor(8, 4), pixel);
    EXPECT_TRUE(ControllerFunction::getNSImageFromErrNSImage(QImage()).isNull());
}

TEST(ControllerFunction, TitlesAreDrawnWholeAtTheLeftAndCentredVertically)
{
    // Qt silently substitutes another font when one is not installed; this stops the test before
    // positions are measured with the wrong glyphs.
    ASSERT_EQ(
        QFontInfo(QFont(QStringLiteral("STIXGeneral"))).family(), QStringLiteral("STIXGeneral"));
    QImage canvas(400, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QRectF rect(10, 10, 40, 40);
    {
        QPainter painter(&canvas);
        ControllerFunction::drawTitleAtRect(
            painter, rect, QStringLiteral("A title far wider than its box"), 14, Qt::white);
    }
    // The bounds start inside out, so the first painted pixel sets all four. If nothing is
    // painted, right stays at -1, which the assertion after the loop catches.
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(canvas.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing drawn";
    EXPECT_GE(left, 10);
    EXPECT_LT(left, 14);
    // The box ends at x = 50, so ink beyond 150 can only come from an uncut single line.
    EXPECT_GT(right, 150) << "the title runs past the box, not cut or wrapped";
    // The box's centre is at y = 30. The tolerance is needed because the ink bounds depend on
    // which letters rise or descend.
    EXPECT_NEAR((top + bottom) / 2.0, rect.center().y(), 5);

    QImage empty(40, 40, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    {
        QPainter painter(&empty);
        ControllerFunction::drawTitleAtRect(
            painter, QRectF(0, 0, 40, 40), QString(), 14, Qt::white);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0);
}

TEST(ControllerFunction, CanvasRedrawsAreQueuedOntoTheMainThreadAndMerged)
{
    using TestSupport::Between;
    auto editor = RecordingMenuEditor::install();
    EXPECT_EQ(ControllerFunction::menuEditController(), editor);

    // Asked from another thread many times: never called there, called once on the main
    // thread.
    std::thread([] {
        for (int i = 0; i < 100; ++i)
            ControllerFunction::displayMenuCanvas();
    }).join();
    // The other thread has finished, but no events have been processed here yet, so the count must
    // still be zero.
    EXPECT_EQ(editor->redraws, 0);
    EXPECT_TRUE(
        TestSupport::eventually([&] { return editor->redraws == 1; }, Between::ProcessEvents));
    // A further round of events would bring out a second redraw if the hundred requests had not
    // been merged.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->redraws, 1);

    // Asked on the main thread: queued as well, not run inside the caller.
    ControllerFunction::displayMenuCanvas();
    EXPECT_EQ(editor->redraws, 1);
    EXPECT_TRUE(
        TestSupport::eventually([&] { return editor->redraws == 2; }, Between::ProcessEvents));
    EXPECT_EQ(editor->offMainThread, 0);

    // The link does not keep the editor; with none, a request does nothing.
    ControllerFunction::displayMenuCanvas();
    // The request is already in the queue when the editor goes, so the queued call has to look the
    // editor up when it runs, not when it was asked for.
    std::weak_ptr<RecordingMenuEditor> gone = editor;
    editor.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(ControllerFunction::menuEditController());
    QCoreApplication::processEvents();
}

} // namespace
