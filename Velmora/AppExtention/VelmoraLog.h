#pragma once

#include <QLoggingCategory>

// The application's logging category, "velmora"; every Velmora source logs through it.
Q_DECLARE_LOGGING_CATEGORY(lcVelmora)
