#pragma once

#include <QLoggingCategory>

// The media engine's logging category, "corvexa"; every Corvexa source logs through it.
Q_DECLARE_LOGGING_CATEGORY(lcCorvexa)
