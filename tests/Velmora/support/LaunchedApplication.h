#pragma once

// The application as the program launches it (both phases, the main window shown on the
// offscreen platform), made afresh for each test, and the helpers that answer its sheets.

#include <AppDelegate.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <Controller/MainWindowController.h>

#include "TestSupport.h"
#include "support/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace LaunchedApplication {

// The message box the application shows, or null.
inline QMessageBox *openQuestion()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    const auto main = ControllerFunction::mainController();
    if (!main)
        return nullptr;
    for (QMessageBox *box : main->findChildren<QMessageBox *>())
        if (box->isVisible())
            return box;
    return nullptr;
}

inline bool settled(const std::function<bool()> &condition)
{
    return TestSupport::eventually(condition, TestSupport::Between::ProcessEvents);
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ControllerFunction::appDelegate().setDocumentEdited(false);
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        main = delegate->mainController();
        ASSERT_TRUE(main);
    }
    void TearDown() override
    {
        // A save or open under way ends before its delegate goes.
        settled([&] { return !delegate->isDocumentBusy(); });
        ControllerFunction::appDelegate().setDocumentEdited(false);
        for (int i = 0; i < 4; ++i)
            if (QMessageBox *box = openQuestion())
                box->done(0);
        QApplication::processEvents();
        // A test that ended the application leaves every later loop of this thread told to
        // stop at once (a dialog's exec among them); a loop of the application's own, ended
        // straight away, clears that for the tests after it.
        const bool ended = delegate->isTerminating();
        main.reset();
        delegate.reset();
        if (ended) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        }
    }

    std::unique_ptr<AppDelegate> delegate;
    std::shared_ptr<MainWindowController> main;
};

} // namespace LaunchedApplication
