#include <AppExtention/Function/ControllerFunction.h>

#include "TestSupport.h"
#include "support/RecordingMenuEditor.h"

#include <gtest/gtest.h>

#include <QImageWriter>

#include <thread>

namespace {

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

    ASSERT_TRUE(TestSupport::writeFile(dir + QStringLiteral("/not.png"), "no picture here"));
    EXPECT_TRUE(ControllerFunction::getNSImageFromPath(dir + QStringLiteral("/not.png")).isNull());
    EXPECT_TRUE(
        ControllerFunction::getNSImageFromPath(dir + QStringLiteral("/missing.png")).isNull());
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
    EXPECT_EQ(editor->redraws, 0);
    EXPECT_TRUE(
        TestSupport::eventually([&] { return editor->redraws == 1; }, Between::ProcessEvents));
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
    std::weak_ptr<RecordingMenuEditor> gone = editor;
    editor.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(ControllerFunction::menuEditController());
    QCoreApplication::processEvents();
}

} // namespace
