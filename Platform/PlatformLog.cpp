/*
 * Defines the "platform" logging category that the class registry and archiver warn through.
 */
#include "PlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "platform")
