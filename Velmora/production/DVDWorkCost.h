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
// The figures were measured on the development machine (15 cores, quiet) with
// production-bench (README): the CPU time of each part encoded alone over its seconds of
// picture (titles of 12 s 720p30, 45 s 1080p25 and 15 s 480p24 from 0.14 to 0.32, 0.27 over
// all; a slideshow of ten photos with music 0.145; a still page, drawn once, 0.075; a page
// over a slideshow background with three moving buttons 0.42, without buttons about 0.16),
// dvdauthor and mkisofs by the streams' bytes over their wall time (430 to 620 MB/s, 1100
// MB/s), and the whole encoding at once, which keeps two thirds of the cores busy (51 to
// 52 CPU s in 5.1 to 5.3 s on 15).
class DVDWorkCost
{
public:
    static constexpr double kTitleSecond = 0.27;
    static constexpr double kSlideshowSecond = 0.145;
    // A page with an animated background or moving buttons, drawn frame by frame; each
    // moving button adds its decoding (once for all the page's pieces) and drawing at the
    // button's size (a page of three, over sources of 1080p, 720p and 480p with key frames
    // 10 s apart: 0.42 CPU s a second).
    static constexpr double kMotionMenuSecond = 0.16;
    static constexpr double kMovingButtonSecond = 0.087;
    static constexpr double kStillMenuSecond = 0.07;
    // The share of the cores a whole encoding keeps busy: titles and pages end at different
    // times, and a piece waits for its decoders.
    static constexpr double kCoreUse = 0.65;
    static constexpr double kAuthoringBytesPerSecond = 550.0e6;
    static constexpr double kImageBytesPerSecond = 1100.0e6;
    // A 4x DVD writer.
    static constexpr double kBurnBytesPerSecond = 4 * 1.385e6;
    // What a program run (spumux, dvdauthor, mkisofs) takes whatever it reads: a page's
    // spumux took 0.11-0.14 s for 10 s of menu (0.3 s on a machine just busy) and 0.20 s
    // for 40 s; seconds.
    static constexpr double kProgramStart = 0.12;
    // spumux's further time for a second of menu.
    static constexpr double kMultiplexSecond = 0.003;

    // CPU seconds of a title's clips: their kept lengths at the cost of their kind.
    static double titleCost(const PlayableClip::ClipList &clips);
    // CPU seconds of a menu page: its duration at the cost of its kind.
    static double pageCost(const std::shared_ptr<Platform::Object> &page);
    // The weight of a page's spumux run beside the encoding's CPU seconds: its wall time with
    // the cores idle it mostly runs alone at the end, as encodingSeconds counts them back.
    static double multiplexCost(const std::shared_ptr<Platform::Object> &page);
    // CPU seconds of every title and, on a disc with menus, every page and its spumux run.
    static double encodingCost(const DVDLibrary &disc);
    // Wall seconds of an encoding of that cost on that many cores (kCoreUse of them busy),
    // and of the programs for that many bytes (their start included).
    static double encodingSeconds(double cost, int cores);
    static double authoringSeconds(int64_t bytes);
    static double imageSeconds(int64_t bytes);
    static double burnSeconds(int64_t bytes);
};
