/*
 * Sorts navigation buttons into kinds, by the class of the resource first and by the end of its
 * name otherwise. The suffix tests are case-sensitive.
 */
#include "AppExtention/Convert/ButtonType.h"

#include "AppExtention/Convert/CustomButtonImageResource.h"

#include <menus/DVDLibraryButtonResource.h>

namespace ButtonType {

bool isPlay(const DVDLibraryButtonResource &button)
{
    return button.name().endsWith(QLatin1String("play"));
}

bool isPrev(const DVDLibraryButtonResource &button)
{
    return button.name().endsWith(QLatin1String("pre"));
}

bool isNext(const DVDLibraryButtonResource &button)
{
    return button.name().endsWith(QLatin1String("next"));
}

long type(const DVDLibraryButtonResource &button)
{
    // Must come before the name tests, since a custom button carries its own type whatever its
    // name ends with.
    if (const auto *custom = dynamic_cast<const CustomButtonImageResource *>(&button))
        return long(custom->type());
    if (isPlay(button))
        return 11;
    if (isPrev(button))
        return 12;
    return 13;
}

} // namespace ButtonType
