#include "TestSupport.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdlib>
#include <gtest/gtest.h>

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
