/*
 * Defines the category that the header declares; one definition serves the program.
 */
#include "AppExtention/VelmoraLog.h"

Q_LOGGING_CATEGORY(lcVelmora, "velmora")
