/*
 * Holds one replaceable callback that runs after a dialog has changed the project.
 * updateDvdMenuDuration updates the model first and refreshes second, so the callback runs on the
 * new menu lengths.
 */
#include "View/MenuDialogs/MenuDialogFollowUps.h"

#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

namespace MenuDialogFollowUps {

namespace {

std::function<void()> &capacityRefresh()
{
    static std::function<void()> refresh;
    return refresh;
}

} // namespace

void setChangeCapacityValue(std::function<void()> refresh)
{
    capacityRefresh() = std::move(refresh);
}

void setDocumentEdited()
{
    ControllerFunction::appDelegate().setDocumentEdited(true);
}

void changeCapacityValue()
{
    // Calling an empty std::function would throw, so with nothing registered this does nothing.
    if (const auto &refresh = capacityRefresh())
        refresh();
}

void updateDvdMenuDuration(const DVDResource &dvd)
{
    DVDCapacity::b_updateDvdMenuDuration(dvd);
    changeCapacityValue();
}

} // namespace MenuDialogFollowUps
