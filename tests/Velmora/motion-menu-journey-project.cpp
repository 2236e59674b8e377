// Writes the project package of the preview's start journey:
//
//   motion-menu-journey-project PACKAGE MEDIA_FOLDER
//
// A first disc as a new user makes it (support/MotionMenuDisc.h: three videos and a
// slideshow with music under a 40 s menu with a slideshow background, music and moving
// title buttons), its media made with ffmpeg into MEDIA_FOLDER, written by the package core.
// Exits 1 with a message on stderr when the media, the project or the save fail.

#include "support/MotionMenuDisc.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    // Draws no window, whatever display the journey has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: motion-menu-journey-project PACKAGE MEDIA_FOLDER\n");
        return 1;
    }
    MotionMenuDisc::Media media;
    if (!MotionMenuDisc::makeMedia(QFile::decodeName(argv[2]), media)) {
        std::fprintf(stderr, "motion-menu-journey-project: ffmpeg could not make the media\n");
        return 1;
    }
    ProjectRoots roots;
    if (const QString failure = MotionMenuDisc::build(media, roots); !failure.isEmpty()) {
        std::fprintf(stderr, "motion-menu-journey-project: %s\n", qPrintable(failure));
        return 1;
    }
    const auto saved
        = ProjectPackage::saveDocumentAtPath(QFile::decodeName(argv[1]), roots.snapshot());
    if (!saved.ok) {
        std::fprintf(stderr, "motion-menu-journey-project: %s\n", qPrintable(saved.message));
        return 1;
    }
    return 0;
}
