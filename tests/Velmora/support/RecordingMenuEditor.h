#pragma once

// A stand-in for the menu page editor's controller: it counts the canvas redraws asked of
// it and notes any that arrive off the main thread. Registered while it lives.

#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/MenuEditViewController.h>

#include <threads/MainThread.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>

class RecordingMenuEditor : public MenuEditViewController
{
public:
    // Registers a new one after running what earlier tests left queued.
    static std::shared_ptr<RecordingMenuEditor> install()
    {
        QCoreApplication::processEvents();
        auto editor = std::make_shared<RecordingMenuEditor>();
        ControllerFunction::setMenuEditController(editor);
        return editor;
    }
    ~RecordingMenuEditor() override { ControllerFunction::setMenuEditController(nullptr); }

    std::shared_ptr<DVDPage> currentMenu() const override { return shown; }
    void displayCanvasView() override
    {
        ++redraws;
        if (!Platform::MainThread::isMainThread())
            ++offMainThread;
    }

    std::shared_ptr<DVDPage> shown;
    std::atomic<int> redraws { 0 };
    std::atomic<int> offMainThread { 0 };
};
