#pragma once

#include <QRectF>

#include <memory>
#include <vector>

class DVDPage;
class DVDPageItem;

// What the project model, the main window and the menu canvas's views ask of the menu page
// editor's controller. The editor implements it and registers itself with
// ControllerFunction::setMenuEditController; until then there is none, and the model works
// without it.
//
// Threads: every member is called on the main thread only; the model reaches the editor
// through ControllerFunction, which queues its redraw requests there.
class MenuEditViewController
{
public:
    using ItemList = std::vector<std::shared_ptr<DVDPageItem>>;

    virtual ~MenuEditViewController() = default;

    // The page shown on the menu canvas; null when none is shown.
    virtual std::shared_ptr<DVDPage> currentMenu() const = 0;
    // Marks the menu canvas as needing display; it is drawn later, on the main thread.
    virtual void displayCanvasView() = 0;
    // The main window's Delete command on the "menu" tab: removes the selected text item.
    virtual void deleteCurrentTextItem() { }
    // Shows that page on the canvas; null when a project is closed.
    virtual void setCurrentMenu(const std::shared_ptr<DVDPage> &) { }
    // Takes the menu model after it was rebuilt and shows the first top page.
    virtual void flushDVDPageEditWhenOpen() { }

    // The menu design space of the open project: (0, 0, 640, 480) for 4:3, (0, 0, 854, 480)
    // for 16:9; empty when no project is open.
    virtual QRectF menuCanvasRect() const { return {}; }
    // New lists of the current page's items: the static texts, then every other item, in
    // page order; and the static texts alone. Empty without a page.
    virtual ItemList sourceArray() const { return {}; }
    virtual ItemList textItemArray() const { return {}; }
    // The canvas's shape view reports every change of its selection here.
    virtual void shapeViewSelectionUpdate() { }
    // Explains by an alert, chosen by the selection, why an item cannot be deleted or a file
    // dropped here.
    virtual void b_showAlertMenuEditCanNotDeleteOrDragIn() { }
    // The disc changed: marks the main window's document edited.
    virtual void markDocumentEdited() { }
    // The sole selected item of the canvas; null when none or several are selected.
    virtual std::shared_ptr<DVDPageItem> currentItem() const { return nullptr; }
    // Places the item bar again beside the selected item after its frame changed.
    virtual void updateItemControlViewFrame() { }
    // Opens the sole selected item's dialog, as the item bar's Edit does.
    virtual void editCurrentItem() { }
};
