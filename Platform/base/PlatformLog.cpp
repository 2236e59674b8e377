/*
 * Defines the logging category under which messages named "platform" are filtered.
 */
#include "base/PlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "platform")
