#pragma once

class DVDResource;

// What the menu dialogs ask of the main window after they change the project: the main
// window controller's calls when one is registered with ControllerFunction, otherwise the
// model's own forms of them (the dialogs then also work without a main window, as in tests).
// Main thread only.
namespace MenuDialogFollowUps {

// Marks the open project edited.
void setDocumentEdited();
// Recomputes the estimated disc size and refreshes the capacity display.
void changeCapacityValue();
// Gives every page of the disc its menu length (DVDCapacity's rules), then
// changeCapacityValue.
void updateDvdMenuDuration(const DVDResource &dvd);

} // namespace MenuDialogFollowUps
