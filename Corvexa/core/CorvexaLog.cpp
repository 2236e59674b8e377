/*
 * Defines the logging category object that the header only declares.
 */
#include "core/CorvexaLog.h"

Q_LOGGING_CATEGORY(lcCorvexa, "corvexa")
