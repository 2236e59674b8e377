#pragma once

#include <memory>

class DVDLibraryButtonResource;

// A navigation button's kind told from its resource: a template button by its name's
// suffix ("play", "pre", anything else a next button); a custom button by its own type.
// Kinds are menu item types: 11 play, 12 previous, 13 next.
namespace ButtonType {

bool isPlay(const DVDLibraryButtonResource &button);
bool isPrev(const DVDLibraryButtonResource &button);
bool isNext(const DVDLibraryButtonResource &button);
// 11, 12 or 13; a custom button returns its CustomButtonType (1 previous, 2 play, 3 next).
long type(const DVDLibraryButtonResource &button);

} // namespace ButtonType
