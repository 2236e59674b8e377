#pragma once

#include <QLoggingCategory>

// The photo slideshows' logging category, "velmora.slideshow": the template library, the
// renderers, the frame engine and the transition catalogue log through it.
Q_DECLARE_LOGGING_CATEGORY(lcSlideshow)
