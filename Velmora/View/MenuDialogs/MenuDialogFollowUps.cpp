#include "View/MenuDialogs/MenuDialogFollowUps.h"

#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "Controller/MainWindowController.h"

namespace MenuDialogFollowUps {

void setDocumentEdited()
{
    if (const auto main = ControllerFunction::mainController())
        main->setDocumentEdited(true);
    else
        ControllerFunction::appDelegate().setDocumentEdited(true);
}

void changeCapacityValue()
{
    if (const auto main = ControllerFunction::mainController())
        main->changeCapacityValue();
}

void updateDvdMenuDuration(const DVDResource &dvd)
{
    DVDCapacity::b_updateDvdMenuDuration(dvd);
    changeCapacityValue();
}

} // namespace MenuDialogFollowUps
