#pragma once

#include "authoring/DVDAuthoringStep.h"

#include <threads/Guarded.h>

#include <QString>

#include <atomic>
#include <cstdint>

// Makes the ISO 9660 image "dvd.iso" of a disc folder with mkisofs ("-dvd-video", with the
// UDF bridge players need), in the work folder. mkisofs inherits the application's
// environment. The image is removed when mkisofs fails; output() is the image file.
//
// Prepared once with volume(), started once with start() (DVDAuthoringStep).
class DVDImageMake : public DVDAuthoringStep
{
public:
    DVDImageMake();

    // name is the volume name (at most 32 bytes in the image). start() then returns true
    // when mkisofs made the image. On failure (a cancel, a missing program or input folder,
    // a non-zero exit) no image is left.
    void volume(const QString &name, const QString &work);
    // Bytes of the image so far / max(1, totalSize); not clamped.
    double progress() const override;

    // Bytes of the input's VIDEO_TS files at start.
    int64_t totalSize() const { return m_totalSize; }
    // The folder holding VIDEO_TS; empty means the work folder's "dvd.dvdmedia". Set it
    // before start().
    QString inputPath() const;
    void setInputPath(const QString &path);

    bool volumeHelper(const QString &name, const QString &work);

private:
    std::atomic<int64_t> m_totalSize = 0;
    Platform::Guarded<QString> m_inputPath;
};
