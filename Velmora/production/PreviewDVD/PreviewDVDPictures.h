#pragma once

#include <QImage>
#include <QString>

// The pictures of the disc preview window, drawn in code: "dvd-play" and "dvd-pause" (the
// play/pause button, 32 x 32), "dvd-previous", "dvd-next" and "dvd-menu" (the other
// transport buttons, 32 x 32), "TimelineBack" (the seek bar's groove, 64 x 26, stretched
// across the bar), "PlayBtn2" (its knob, 14 x 14), and "ChapterImage" and "ChapterImage2"
// (chapter marks, 12 x 24). A name ending in ".png" gives the same picture as without it.
// Straight-alpha ARGB; a null picture for an unknown name.
//
// Threads: GUI thread; each picture is drawn once and kept.
namespace PreviewDVDPictures {

QImage pictureNamed(const QString &name);

} // namespace PreviewDVDPictures
