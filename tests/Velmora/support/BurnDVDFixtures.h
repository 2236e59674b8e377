#pragma once

#include "support/TestDisc.h"

#include <production/BurnDVD/BurnDVDBurner.h>
#include <production/DVDVideoEncoding.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// What the production tests run on: a small disc description, an encoding that writes real
// DVD streams made by the ffmpeg program (the menus through the real spumux), and a burner
// with knobs.
namespace BurnDVDFixtures {

// Two titles, the first of one chapter of 1 s, the second of three chapters of 1 s each;
// a menu page "main" (a: title A, b: title B, chapters: opens the sub page, play: title A) and
// its sub page "sub" (c1, c2, c3: title B's chapters, pre: back to main).
struct Disc
{
    std::shared_ptr<TestDiscCycles> cycles;
    std::shared_ptr<DVDLibrary> library;
    std::shared_ptr<TestMenuPage> main, sub;
    std::shared_ptr<TestTitle> titleA, titleB;
};
Disc makeDisc();

// A DVD-ready program stream of that many whole seconds (NTSC, 4:3), made once.
QString dvdStream(int seconds);

// How the fake encodings of one test behave, and what they did; shared by all the
// encodings its factory makes.
struct EncodingScript
{
    std::atomic<int> runs { 0 };
    // Called on the worker at the start of makeDVDVideo, with the encoding (to cancel it, to
    // wait).
    std::function<void(DVDVideoEncoding &)> onStart;
    // When set, makeDVDVideo writes nothing and fails with this reason.
    QString failure;
    // Title streams left out (by index), to stand for a conversion that wrote nothing.
    QList<int> skippedTitles;
    // A fixed estimate instead of the real one; -1 for the real one.
    int64_t estimate = -1;
    // A fixed encoding cost (CPU seconds) instead of the real one; -1 for the real one.
    double cost = -1;
};

// Writes the streams: a copy of dvdStream(ceil(duration)) for each title, and each page's
// stream through DVDMenuMake over dvdStream(1). Progress runs over the files.
class FakeEncoding : public DVDVideoEncoding
{
public:
    explicit FakeEncoding(std::shared_ptr<EncodingScript> script);
    void makeDVDVideo(const std::shared_ptr<DVDLibrary> &disc, const QString &workFolder) override;
    double progress() const override { return m_progress; }
    void cancel() override { m_cancelled = true; }
    bool isFailed() const override { return m_failed; }
    QString failureReason() const override;
    int64_t estimatedStreamBytes(const DVDLibrary &disc) const override;
    double estimatedCost(const DVDLibrary &disc) const override;
    bool isCancelled() const { return m_cancelled; }
    void setProgress(double progress) { m_progress = progress; }

private:
    std::shared_ptr<EncodingScript> m_script;
    std::atomic<double> m_progress { 0 };
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_failed { false };
    mutable std::mutex m_mutex;
    QString m_reason;
};

DVDVideoEncoding::Factory fakeEncodings(const std::shared_ptr<EncodingScript> &script);

// A recorder that needs no drive. Starts fail until startsOnAttempt (counted over the
// burner's life, from 1); a started burn ends after pollsToEnd looks at its state, done or
// failed as finishes says. Every member is safe on any thread.
class FakeBurner : public BurnDVDBurner
{
public:
    void prepareForBurn() override
    {
        ++prepared;
        running = false;
    }
    bool burnISOPath(const QString &path) override;
    bool isFinished() const override;
    bool isFailed() const override;
    bool mediaIsBlank() const override { return blank; }
    int64_t mediaWritableSpace() const override { return writableSpace; }
    void cancel() override { ++cancels; }
    double progress() override { return 0.5; }
    QString statusText() const override;

    std::atomic<int64_t> writableSpace { int64_t(4700) * 1000 * 1000 };
    std::atomic<bool> blank { true };
    std::atomic<int> startsOnAttempt { 1 };
    std::atomic<bool> finishes { true };
    std::atomic<int> pollsToEnd { 1 };

    std::atomic<int> prepared { 0 };
    std::atomic<int> attempts { 0 };
    std::atomic<int> cancels { 0 };
    mutable std::atomic<int> polls { 0 };
    std::atomic<bool> running { false };
    mutable std::mutex mutex;
    QString lastImage;
};

// Makes the disc as a VIDEO_TS folder at destination with the burn controller's own
// encoding, in the private temporary area (made private first: an earlier test may have made
// the test home's area with the umask's mode). What the run told the user, "title: message"
// each; empty when it went through.
QStringList burnToFolder(const std::shared_ptr<DVDLibrary> &disc, const QString &destination);

} // namespace BurnDVDFixtures
