#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"

#include <cstdint>
#include <memory>

class DVDLibrary;

namespace Platform {
class Object;
}

// What each part of a production run costs, so that the progress bar gives every part the
// share of the run it really takes: a second of picture costs far more on a page with moving
// buttons than in a title, and the authoring programs cost by the bytes they copy. The
// encoding's parts are in CPU seconds (they run side by side on every core); the programs'
// in wall seconds (each runs alone).
//
// The figures were measured on the development machine (15 cores, run with the machine
// busy) with the benches of README: makedvd-bench --titles 2 --seconds 20 --ours-only 1
// (1280x720 titles), slideshow-disc-bench --ours-only 1 (800x600 photos) and
// production-bench (the menus, dvdauthor, mkisofs): the CPU time of a part over its
// seconds of picture, or its bytes over its wall time.
class DVDWorkCost
{
public:
    static constexpr double kTitleSecond = 0.15;
    static constexpr double kSlideshowSecond = 0.076;
    // A page with an animated background or moving buttons, drawn frame by frame; each
    // moving button adds its decoding and drawing.
    static constexpr double kMotionMenuSecond = 0.14;
    static constexpr double kMovingButtonSecond = 0.05;
    static constexpr double kStillMenuSecond = 0.06;
    static constexpr double kAuthoringBytesPerSecond = 250.0e6;
    static constexpr double kImageBytesPerSecond = 500.0e6;
    // A 4x DVD writer.
    static constexpr double kBurnBytesPerSecond = 4 * 1.385e6;

    // CPU seconds of a title's clips: their kept lengths at the cost of their kind.
    static double titleCost(const PlayableClip::ClipList &clips);
    // CPU seconds of a menu page: its duration at the cost of its kind.
    static double pageCost(const std::shared_ptr<Platform::Object> &page);
    // CPU seconds of every title and, on a disc with menus, every page.
    static double encodingCost(const DVDLibrary &disc);
    // Wall seconds of the encoding on that many cores, and of the programs for that many
    // bytes.
    static double encodingSeconds(const DVDLibrary &disc, int cores);
    static double authoringSeconds(int64_t bytes);
    static double imageSeconds(int64_t bytes);
    static double burnSeconds(int64_t bytes);
};
