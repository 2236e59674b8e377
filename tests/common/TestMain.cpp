#include "TestSupport.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdlib>
#include <gtest/gtest.h>

// A test program whose tests show widgets defines its own, making a QApplication.
__attribute__((weak)) std::unique_ptr<QCoreApplication> TestSupport::makeApplication(
    int &argc, char **argv)
{
    return std::make_unique<QGuiApplication>(argc, argv);
}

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
    const auto app = TestSupport::makeApplication(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Keep the scratch folder of a failed run for inspection.
    if (result == 0 && !std::getenv("VELMORA_KEEP_SCRATCH"))
        QDir(TestSupport::scratchDir()).removeRecursively();
    return result;
}
