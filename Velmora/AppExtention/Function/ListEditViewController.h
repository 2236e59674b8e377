#pragma once

#include <cstdint>
#include <memory>

class DVDPageData;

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

    // What the project commands ask when a project is closed, made or opened; an editor
    // that keeps no rows of its own need not implement them.
    // Removes every row (pages, titles, clips and their sources) and redraws.
    virtual void removeAllWhenCloseProject() { }
    // The page new imports go to; null for none.
    virtual void setCurrentDVDPage(const std::shared_ptr<DVDPageData> &) { }
    // Adds the first page of a new project (with its menu page).
    virtual void addMenuPageToArray() { }
    // Rebuilds the rows from the project.
    virtual void reloadView() { }
    // Takes over the selected slideshow clip's length after its editor is done.
    virtual void flushImageMediaDataWhenImageEditFinished() { }
};
