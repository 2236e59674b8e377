// Defaults for thread-sanitizer builds of the test programs and the developer commands they
// run; linked into each executable, since the sanitizer reads them from the program itself.
// Nothing here exists in other builds.

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread sanitizer, so the hand-over of work inside its own worker
// pools (image scaling and conversion, text layout) is invisible to it and shows up as races
// within Qt's allocations. Our own threads use std primitives it can follow.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:libQt6Core.so.6\n"
           "race:libQt6Gui.so.6\n";
}

// Tests start helper programs (ffmpeg, ffprobe) from a process that already has threads.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
#endif
