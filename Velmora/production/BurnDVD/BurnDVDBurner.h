#pragma once

#include <QString>

#include <cstdint>

// What the burn step needs of a recorder: the members of DVDBurn it uses, so that the step
// runs against the real burner (BurnDVDDiscBurner) or a stand-in.
//
// Threads: every member is called on the production worker; prepareForBurn and burnISOPath
// do their work on the main thread and wait for it (DVDBurn moves itself there), cancel may
// come from the main thread at any time.
class BurnDVDBurner
{
public:
    virtual ~BurnDVDBurner() = default;

    // Readies a fresh burn on the same drive; the last final state is forgotten.
    virtual void prepareForBurn() = 0;
    // Starts writing the image; false when nothing started.
    virtual bool burnISOPath(const QString &path) = 0;
    virtual bool isFinished() const = 0;
    virtual bool isFailed() const = 0;
    virtual bool mediaIsBlank() const = 0;
    virtual int64_t mediaWritableSpace() const = 0; // bytes
    // Aborts a running burn; it then ends failed.
    virtual void cancel() = 0;
    // 0 to 1 over the running burn.
    virtual double progress() = 0;
    // The running burn's status as one line for the log and the failure message.
    virtual QString statusText() const = 0;
};
