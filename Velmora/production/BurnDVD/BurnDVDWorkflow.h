#pragma once

#include "production/DVDVideoEncoding.h"

#include <threads/Guarded.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class BurnDVDBurner;
class BurnDVDWorkflowDelegate;
class DVDLibrary;

// The steps of one production run, strung together by the burn controller: the disc folder
// (encode, then dvdauthor), the ISO image (mkisofs) and the burn. Each step works in a fresh
// work folder of its own (BurnDVDWorkFolder), checks every program's status and output,
// moves its result to the destination only when it is complete (BurnDVDFileMove), and
// otherwise keeps the failing step and its reason for the controller's message.
//
// Threads: the steps run on the production worker and block it; progress and cancel may be
// called from the main thread at any time. The part in progress (the encoding, an authoring
// program, the burn) is held under a lock so that a cancel reaches exactly the part running.
// One workflow serves one run; cancel is never undone.
class BurnDVDWorkflow
{
public:
    // The steps a failure is reported under.
    static QString stepSpace(); // "Space check"
    static QString stepWorkFolder(); // "Work folder"
    static QString stepEncoding(); // "Encoding"
    static QString stepAuthoring(); // "Disc folder (dvdauthor)"
    static QString stepImage(); // "Disc image (mkisofs)"
    static QString stepMove(); // "Saving the result"

    // The encoding is a MakeDVDVideo.
    BurnDVDWorkflow();
    explicit BurnDVDWorkflow(DVDVideoEncoding::Factory encodingFactory);
    ~BurnDVDWorkflow();
    BurnDVDWorkflow(const BurnDVDWorkflow &) = delete;
    BurnDVDWorkflow &operator=(const BurnDVDWorkflow &) = delete;

    double totalLength() const { return 100; }
    double convertedLength() const { return m_convertedLength; }
    double convertingLength() const { return m_convertingLength; }
    bool isCancelled() const { return m_cancelled; }
    bool burnSuccess() const { return m_burnSuccess; }

    // Non-owning; must outlive the run. Without one, alerts are only logged and a failed
    // burn is not offered again.
    void setDelegate(BurnDVDWorkflowDelegate *delegate) { m_delegate = delegate; }
    // How the burn step waits between its looks at the burner, in seconds; a real sleep by
    // default. Tests replace it.
    using Sleep = std::function<void(double seconds)>;
    void setSleep(Sleep sleep);

    // Whether the work area and the output folder have room for the run, judged before
    // anything is encoded: the work area holds the streams and then the disc folder (or the
    // disc folder and then the image), twice the estimated size; the output folder holds
    // the result once more, unless it lies on the work area's file system. False, failed
    // under stepSpace() with the folder and the room needed, when either has too little.
    bool checkSpace(const DVDLibrary &disc, const QString &outputFolder);
    // Bytes the run's result is expected to take (the encoding's estimate).
    int64_t estimatedBytes(const DVDLibrary &disc) const;

    // The wall seconds each step of disc is expected to take on this machine (DVDWorkCost):
    // the encoding on the run's cores, dvdauthor and mkisofs by the streams' estimated
    // bytes, the burn by the image's. The controller shares the bar out by them.
    struct Seconds
    {
        double encoding = 0;
        double authoring = 0;
        double image = 0;
        double burn = 0;
        double folder() const { return encoding + authoring; }
    };
    Seconds estimatedSeconds(const DVDLibrary &disc) const;

    // Makes the disc folder (VIDEO_TS inside) at destination: encoding and dvdauthor share
    // the step as estimatedSeconds says. True when it is there; false on a failure
    // (failureReason) or a cancel, with nothing left at destination.
    bool make(const std::shared_ptr<DVDLibrary> &disc, const QString &destination);
    // Makes the image of the disc folder at destination, with the volume id
    // BurnDVDOutputName::volumeName(name). True when a complete image is there.
    bool make(const QString &discFolder, const QString &destination, const QString &name);
    // Burns the image: refuses an image not smaller than the disc's writable space, then up
    // to five starts five seconds apart, polls every ten seconds, offers a failed burn again
    // while not cancelled, and shows the result. The result is burnSuccess().
    void burn(const QString &imagePath, BurnDVDBurner &burner);

    void cancel();
    // The part under way in words for the progress window: the encoding's own words, then
    // "Writing the disc folder", "Writing the disc image", "Burning the disc"; the last
    // part's words between parts.
    QString activity() const;
    // 0.98 x (convertedLength + convertingLength x the part's progress) / totalLength, the
    // part's progress taken as 0 to 1 (0 when it is not a number): the step's last 2 % is
    // shown when it has ended.
    double progress() const;

    // The step that failed last and why; empty when nothing failed.
    QString failedStep() const;
    QString failureReason() const;

    // Whether the file is an ISO 9660 image at least as long as its primary volume
    // descriptor says: a truncated image (a full disk) is not.
    static bool isCompleteImage(const QString &path);
    // The failure message of a burn that never started (the image, its title count, its
    // size and the free space beside it).
    static QString imageErrorMessage(const QString &imagePath, bool imageExisted);

private:
    struct Part
    {
        std::function<double()> progress;
        std::function<void()> cancel;
        std::function<QString()> words;
    };
    void beginPart(double weight, Part part);
    void endPart();
    bool fail(const QString &step, const QString &reason);
    void alert(const QString &title, const QString &message);
    void sleep(double seconds) const;
    bool burnProcedure(const QString &imagePath, BurnDVDBurner &burner);

    DVDVideoEncoding::Factory m_encodingFactory;
    BurnDVDWorkflowDelegate *m_delegate = nullptr;
    Sleep m_sleep;

    std::atomic<double> m_convertedLength { 0 };
    std::atomic<double> m_convertingLength { 0 };
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_burnSuccess { false };

    mutable std::mutex m_partMutex; // the part, and the cancel flag's hand-over to it
    std::shared_ptr<Part> m_part;
    QString m_lastWords; // under m_partMutex
    // The step and its reason, set together.
    struct Failure
    {
        QString step;
        QString reason;
    };
    Platform::Guarded<Failure> m_failure;
};
