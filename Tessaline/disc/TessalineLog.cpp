/*
 * Defines the "tessaline" logging category that the template catalogue writes to.
 */
#include "disc/TessalineLog.h"

Q_LOGGING_CATEGORY(lcTessaline, "tessaline")
