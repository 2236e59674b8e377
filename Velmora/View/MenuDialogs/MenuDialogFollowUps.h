#pragma once

#include <functional>

class DVDResource;

// What the menu dialogs ask of the main window after they change the project. The dialogs
// sit below the controllers, so the main window's capacity refresh reaches them as a
// function that whoever wires the dialogs registers; without one only the model is updated.
// Main thread only.
namespace MenuDialogFollowUps {

// Registers the main window's capacity refresh (MainWindowController::changeCapacityValue);
// an empty function removes it.
void setChangeCapacityValue(std::function<void()> refresh);
// Marks the open project edited (the main window follows the project's edited mark).
void setDocumentEdited();
// Recomputes the estimated disc size and refreshes the capacity display.
void changeCapacityValue();
// Gives every page of the disc its menu length (DVDCapacity's rules), then
// changeCapacityValue: what MainWindowController::b_updateDvdMenuDuration does.
void updateDvdMenuDuration(const DVDResource &dvd);

} // namespace MenuDialogFollowUps
