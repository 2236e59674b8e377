#pragma once

#include <memory>

class DVDPage;

// What the project model asks of the menu page editor's controller. The editor implements
// it and registers itself with ControllerFunction::setMenuEditController; until then there
// is none, and the model works without it.
//
// Threads: both members are called on the main thread only; the model reaches the editor
// through ControllerFunction, which queues its redraw requests there.
class MenuEditViewController
{
public:
    virtual ~MenuEditViewController() = default;

    // The page shown on the menu canvas; null when none is shown.
    virtual std::shared_ptr<DVDPage> currentMenu() const = 0;
    // Marks the menu canvas as needing display; it is drawn later, on the main thread.
    virtual void displayCanvasView() = 0;
    // The main window's Delete command on the "menu" tab: removes the selected text item.
    virtual void deleteCurrentTextItem() { }
    // Shows that page on the canvas; null when a project is closed.
    virtual void setCurrentMenu(const std::shared_ptr<DVDPage> &) { }
};
