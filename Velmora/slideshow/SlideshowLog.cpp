/*
 * Defines the logging category that the slideshow code's messages go through.
 */
#include "slideshow/SlideshowLog.h"

Q_LOGGING_CATEGORY(lcSlideshow, "velmora.slideshow")
