#pragma once

#include "authoring/DVDAuthoringStep.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class DVDLibrary;

// Builds the disc folder with dvdauthor: writes the description's authoring XML to
// "author.xml" in the work folder and runs dvdauthor there, which writes
// "dvd.dvdmedia/VIDEO_TS" (output()) from the menu and title streams named in it.
// "author.xml" is removed afterwards; the disc folder is removed when dvdauthor fails.
//
// Prepared once with dvd(), started once with start() (DVDAuthoringStep).
class DVDFSMake : public DVDAuthoringStep
{
public:
    DVDFSMake();

    // start() then returns true when dvdauthor built the folder. On failure (a page with too
    // many buttons, a cancel, a missing program, a non-zero exit) nothing of the disc
    // folder is left.
    void dvd(const std::shared_ptr<DVDLibrary> &dvd, const QString &work);
    // Bytes in VIDEO_TS so far / max(1, totalSize); not clamped (can pass 1).
    double progress() const override;

    // Bytes of the work folder's files at start.
    int64_t totalSize() const { return m_totalSize; }

    bool dvdHelper(const std::shared_ptr<DVDLibrary> &dvd, const QString &work);

private:
    std::atomic<int64_t> m_totalSize = 0;
};
