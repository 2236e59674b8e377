#include "TestSupport.h"

#include <QGuiApplication>
#include <QDir>

#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread sanitizer, so the hand-over of work inside its own worker
// pools (image scaling and conversion, text layout) is invisible to it and shows up as races
// within Qt's allocations. Our own threads use std primitives it can follow.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:libQt6Core.so.6\n"
           "race:libQt6Gui.so.6\n";
}

// Tests start helper programs (ffmpeg, ffprobe) from a process that already has threads.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

int main(int argc, char **argv)
{
    // Each test process gets its own home, cache and data folders so that the
    // private temporary area and default output folders never touch the user's.
    TestSupport::isolateUserFolders();
    // A GUI application on the offscreen platform (fonts and text layout need one) and
    // audio that opens without a device, unless the caller chose otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Keep the scratch folder of a failed run for inspection.
    if (result == 0 && !std::getenv("VELMORA_KEEP_SCRATCH"))
        QDir(TestSupport::scratchDir()).removeRecursively();
    return result;
}
