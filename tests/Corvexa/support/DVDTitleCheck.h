#pragma once

// Checks of a DVD program stream that real players and authoring tools rely on: whole
// 2048-byte packs, each opening with a pack header of mux rate 25,200 (x 50 bytes/s); and
// that dvdauthor takes the stream into a title that lsdvd reads back.

#include <QString>
#include <QStringList>

namespace DVDTitleCheck {

// Empty when every pack is whole and declares that mux rate; otherwise what is wrong.
QStringList packFaults(const QString &path);

struct Authored
{
    bool authored = false; // dvdauthor exited 0 without an "ERR:" line
    QString errors; // dvdauthor's messages
    QString listing; // lsdvd -v of the disc; empty when lsdvd failed
    double titleSeconds = -1; // title 1's length as lsdvd gives it
};

// dvdauthor makes a disc in folder (emptied first) with the stream as the one title of a
// title set of that format ("ntsc" / "pal") and aspect ("4:3" / "16:9"); lsdvd lists it.
Authored authorTitle(
    const QString &stream, const QString &folder, const QString &format, const QString &aspect);

} // namespace DVDTitleCheck
