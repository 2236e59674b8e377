#pragma once

#include <cstdint>

// What the main window asks of the content list editor's controller. The editor implements
// it and registers itself with ControllerFunction::setListEditController; until then there
// is none, and the main window's Delete command has nothing to delete on the "source" tab.
//
// Threads: main thread only.
class ListEditViewController
{
public:
    virtual ~ListEditViewController() = default;

    // What the list's selection is: 0 nothing, 1 a media or chapter, 2 a title, 3 a page.
    virtual int64_t selectedType() const = 0;
    // Removes the selected rows from the list and the project.
    virtual void deleteSelectedData() = 0;
};
