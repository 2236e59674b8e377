#pragma once

#include <QColor>
#include <QPointF>

#include <cstdint>

// Shared types of the disc description. Both enumerations are stored and compared as plain
// integers: a value outside the named ones is kept and counts as 4:3 or NTSC wherever it is
// compared with 1 (menuSizeForAspectType compares with 0 instead, so there it counts as 16:9).
enum DVDAspectType : int64_t {
    DVDAspectType4x3 = 0,
    DVDAspectType16x9 = 1,
};

enum DVDVideoFormat : int64_t {
    DVDVideoFormatNTSC = 0,
    DVDVideoFormatPAL = 1,
};

// What the navigation rules take an object for; the first test that holds wins, in this order.
enum class DVDNavigationKind {
    Nothing, // null
    MenuPage, // implements DVDMenuPage
    MenuElement, // implements DVDMenuElement
    Chapter, // implements DVDChapterVideoSource
    Title, // implements DVDTitleResource or DVDTitleVideoSource
    Other, // anything else: no kind
};

// Drop shadow drawn under a menu element (canvas units, y-up offset).
struct DVDShadow
{
    bool enabled = false;
    QPointF offset;
    double blurRadius = 0;
    QColor color = QColor(0, 0, 0, 85);
};

// Time of a menu page or element: microseconds.
using DVDTime = int64_t;
