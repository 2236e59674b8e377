/*
 * Converts the converter's clips into one title file through an encoder that takes the title in
 * pieces. convert lays the kept ranges end to end on one time line, then hands the encoder
 * callbacks for pictures and sound. picturesOf copies the clips behind a run of frames and returns
 * a function that draws on those copies alone, while readSound walks the ranges once, front to
 * back, and keeps its place in members. The ranges must exist before the sound clips are made, and
 * both before keyFrames. A false result from convert leaves the title to the one pipeline.
 */
#include "AppExtention/Convert/VCTitlePieces.h"

#include "AppExtention/Convert/VCConverterStages.h"
#include "AppExtention/Convert/VCConverterSteps.h"
#include "AppExtention/Convert/VCVideoConverter.h"
#include "AppExtention/VelmoraLog.h"

#include <files/FileManagerExtention.h>
#include <image/LMCImagePool.h>
#include <source/LMFFMedia.h>
#include <threads/RunBudget.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMMovieExportScope.h>
#include <timeline/PlayableMovie.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

using namespace VCConverterSteps;

// The converter is held by reference and must outlive this object. The rate is the encoder's own
// sound rate, so sample counts, fades and the sound export agree.
VCTitlePieces::VCTitlePieces(
    VCVideoConverter &converter, QString path, LMFFMovieFileOutputFormat format)
    : m_converter(converter)
    , m_path(std::move(path))
    , m_format(format)
    , m_rate(LMTitleEncoder::soundFormat().sample_rate)
{
}

VCTitlePieces::~VCTitlePieces() = default;

// Key frames of the sources as frame numbers of the title, sorted. They are read through each
// range's sound clip, so makeSoundClips must have run; a range without a decoded video source adds
// none.
std::vector<int64_t> VCTitlePieces::keyFrames() const
{
    std::vector<int64_t> frames;
    for (const Range &range : m_ranges) {
        const auto decoded
            = std::dynamic_pointer_cast<LMFFMovie>(range.sound ? range.sound->movie() : nullptr);
        const std::shared_ptr<LMFFMedia> media = decoded ? decoded->videoMedia() : nullptr;
        if (!media)
            continue;
        // On the title's time: the range's offset, less its trim.
        std::vector<int64_t> times;
        // A key at 3.5 s in a clip trimmed to start at 2 s and placed at 10 s lands at 11.5 s.
        // Keys before the trim are dropped here, those past the range's end by the frame test
        // below.
        for (const int64_t time : media->videoKeyFrameTimes())
            if (time >= range.clip->trimStart())
                times.push_back(time - range.clip->trimStart() + range.offset);
        const double frameSeconds = double(m_format.frameTime) / m_format.framerate;
        for (const int64_t frame : LMTitleEncoder::framesOfKeyTimes(times, frameSeconds))
            if (frame >= range.firstFrame && frame < range.endFrame)
                frames.push_back(frame);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

// Turns a time in microseconds into the nearest sample position on the title.
int64_t VCTitlePieces::sampleAt(int64_t time) const
{
    return int64_t(std::llround(double(time) * m_rate / 1e6));
}

void VCTitlePieces::makeRanges()
{
    m_entries = m_converter.movies();
    // Done before the ranges are numbered: their entry indexes point into this list.
    std::erase(m_entries, nullptr);
    m_ranges.clear();
    int64_t offset = 0;
    for (size_t e = 0; e < m_entries.size(); ++e) {
        const PlayableClip::ClipList clips = m_entries[e]->validClips();
        for (size_t r = 0; r < clips.size(); ++r) {
            const int64_t length = clips[r]->trimDuration();
            if (length <= 0)
                continue;
            Range range;
            range.clip = clips[r];
            range.entry = e;
            // The index among all valid clips, skipped empty ones included, because copyOf looks
            // the range up by it in the copy's own list.
            range.range = r;
            range.offset = offset;
            range.length = length;
            // Both ends come from the same function, so one range's endFrame is the next one's
            // firstFrame: no frame is lost or given twice.
            range.firstFrame = m_format.firstFrameFrom(offset);
            range.endFrame = m_format.firstFrameFrom(offset + length);
            // The difference of two rounded positions, not a rounded length, so the counts add up
            // to the title's total. At 48000 Hz, two ranges of 33367 µs get 1602 and 1601 samples,
            // 3203 together; rounding each length would give 3204.
            range.samples = sampleAt(offset + length) - sampleAt(offset);
            m_ranges.push_back(std::move(range));
            offset += length;
        }
    }
    m_duration = offset;
}

// Returns false when there is nothing to lay out or the encoder reports NoMovie without a cancel.
// True means the title was dealt with here, which includes failures and cancels. pieces must be at
// least one, as the threads are divided by it.
bool VCTitlePieces::convert(int pieces)
{
    VCVideoConverter &c = m_converter;
    c.updateConverterSpeedMode();
    FileManagerExtention::createDirectoryAtPathIfCan(QFileInfo(m_path).absolutePath());
    makeRanges();
    if (m_ranges.empty())
        return false;
    makeSoundClips();
    PlayableClip::ClipList clips;
    for (const Range &range : m_ranges)
        clips.push_back(range.clip);
    // A piece of a run's budget gets the cores of one place; a title of its own the cores
    // over its pieces.
    const std::shared_ptr<Platform::RunBudget> budget = c.budget();
    const int64_t sourcePixels = largestSourcePixels(clips);
    const int64_t outputPixels = int64_t(m_format.width) * m_format.height;
    const bool drawn = sourcePixels == 0; // no decoded source: every picture draws itself
    // Without a budget the division rounds down, so the lower bound matters: 12 threads over 4
    // pieces give 3 each, but 3 over 4 would give none.
    m_pictureThreads = budget
        ? VCConverterStages::defaultPictureThreads(
            budget->coresPerPlace(), sourcePixels, outputPixels, drawn)
        : std::max(1,
            VCConverterStages::defaultPictureThreads(
                Platform::RunBudget::usableCores(), sourcePixels, outputPixels, drawn)
                / pieces);
    // Its decoders decode on one thread: the place's other core scales and encodes beside
    // them, and each frame thread more holds a picture more of every HD source; a title of its
    // own the default.
    m_decoderThreads = budget ? 1 : 0;
    m_copyImage = c.m_copyImage;

    LMTitleEncoder::Title title;
    // Equal to the last range's endFrame, as the sample total below equals the sum of the ranges'
    // samples.
    title.frames = m_format.firstFrameFrom(m_duration);
    title.samples = sampleAt(m_duration);
    title.pictures = [this](int64_t first, int64_t end) { return picturesOf(first, end); };
    title.sound = [this](float *samples, int count) { readSound(samples, count); };
    title.keyFrames = keyFrames();
    title.chapterFrames = c.chapterFrames();
    auto encoder = std::make_shared<LMTitleEncoder>(std::move(title), m_path, m_format);
    encoder->setPieces(pieces);
    encoder->setBudget(budget);
    encoder->setPlacePriority(c.placePriority());
    // Progress is counted in samples: 10 s at 48000 Hz make 480000, and a quarter done is reported
    // as 120000. The total is kept at one or more for very short titles.
    c.m_progressRate = m_rate;
    const double all = std::max(1.0, std::trunc(double(m_rate) * double(c.m_duration) / 1e6));
    encoder->setProgressHandler([&c, all](double done) {
        c.m_convert_frames = int64_t(done * all);
        c.updateConverterStatus();
    });
    c.m_titleEncoder.set(encoder);
    if (c.isCanceled())
        encoder->cancel(); // a cancel that came before the encoder did
    const LMTitleEncoder::Result result = encoder->encode();
    // The sound may stop before its last range is closed, so the scope left open is ended here.
    m_soundExport.reset();
    c.m_titleEncoder.set(nullptr);
    c.m_currentMovie.set(nullptr);
    c.destroyImageContextPool();
    if (result == LMTitleEncoder::Result::NoMovie && !c.isCanceled()) {
        // The one pipeline counts its progress from the start again.
        c.m_convert_frames = 0;
        return false; // the one pipeline instead
    }
    finish(result, *encoder);
    return true;
}

// Records the number of pieces even after a cancel, but reports no failure then. A result of
// Written still has to show a file with something in it on disk.
void VCTitlePieces::finish(LMTitleEncoder::Result result, const LMTitleEncoder &encoder)
{
    VCVideoConverter &c = m_converter;
    c.m_piecesUsed = int(encoder.pieceStarts().size());
    if (c.isCanceled())
        return;
    using Result = LMTitleEncoder::Result;
    switch (result) {
    case Result::Written: {
        const QFileInfo written(m_path);
        if (!written.isFile() || written.size() == 0)
            c.fail(failureText(Failure::NothingWritten, m_path));
        break;
    }
    case Result::CannotWrite:
        c.fail(failureText(Failure::CannotOpen, m_path));
        break;
    case Result::NothingWritten:
        c.fail(failureText(Failure::NothingWritten, m_path));
        break;
    default:
        c.fail(failureText(Failure::Pieces, m_path));
        break;
    }
}

// ---- pictures

std::shared_ptr<PlayableClip> VCTitlePieces::copyOf(
    const Range &range, Copies &copies, int decoderThreads, bool picturesOnly) const
{
    // Each entry is copied once per Copies and its result kept, even an empty one. Movies are
    // keyed by the original, so entries over the same movie share one copy. The thread count and
    // picturesOnly count only when a movie is first copied, which is why different kinds of copy
    // need a Copies each.
    if (!copies.ranges.count(range.entry)) {
        const std::shared_ptr<PlayableMovie> movie = range.clip->movie();
        std::shared_ptr<PlayableMovie> &copied = copies.movies[movie.get()];
        if (!copied && movie)
            copied = picturesOnly ? movie->copyOfPicturesWithOwnSources(decoderThreads)
                                  : movie->copyWithOwnSources(decoderThreads);
        const std::shared_ptr<PlayableClip> entry
            = copied ? m_entries[range.entry]->copyOverMovie(copied) : nullptr;
        copies.ranges[range.entry] = entry ? entry->validClips() : PlayableClip::ClipList();
    }
    const PlayableClip::ClipList &ranges = copies.ranges[range.entry];
    const std::shared_ptr<PlayableClip> copy
        = range.range < ranges.size() ? ranges[range.range] : nullptr;
    // The index alone does not prove that it is the same range: if the copy's valid clips differ,
    // another clip may stand there. Start and length must both match, or the caller gets null.
    if (!copy || copy->trimStart() != range.clip->trimStart()
        || copy->trimDuration() != range.length)
        return nullptr;
    return copy;
}

void VCTitlePieces::makeSoundClips()
{
    // Over movies of their own, so that the document's movies stay as they are for the pieces'
    // copies made while the sound is read; a clip that cannot be copied is read itself.
    Copies copies;
    for (Range &range : m_ranges) {
        range.sound = copyOf(range, copies, 1);
        if (!range.sound)
            range.sound = range.clip;
    }
}

LMTitleEncoder::Pictures VCTitlePieces::picturesOf(int64_t first, int64_t end)
{
    // Copies of the clips the piece covers, and of those its ranges; a range without
    // pictures is black and needs none. Made here, on the converter's thread.
    Copies copies;
    Copies withSound; // where a copy of the pictures alone does not keep the range
    auto own = std::make_shared<RangeList>();
    for (const Range &range : m_ranges) {
        // Frame ranges are half open, so a range that ends at first or begins at end has no frame
        // in the piece.
        if (range.endFrame <= first || range.firstFrame >= end)
            continue;
        Range copy = range;
        // A clip left null marks the range as black; encodePictures then passes a null movie on
        // for each of its frames.
        copy.clip.reset();
        const std::shared_ptr<PlayableMovie> movie = range.clip->movie();
        if (movie && movie->hasVideo()) {
            // Its sound is read elsewhere: no sound sources (and decoders) of its own.
            copy.clip = copyOf(range, copies, m_decoderThreads, true);
            if (!copy.clip)
                copy.clip = copyOf(range, withSound, m_decoderThreads);
            if (!copy.clip) {
                qCInfo(lcVelmora, "%s: a clip cannot be opened again; one pipeline",
                    qPrintable(m_path));
                return {};
            }
        }
        own->push_back(std::move(copy));
    }
    // The function shares ownership of the copies, so they live as long as it does. It also uses
    // this object, which must outlive it.
    return [this, own](int64_t from, int64_t to, const LMFFVideoFormat &format,
               const LMTitleFramePipeline::Sink &sink, const std::function<bool()> &cancelled) {
        return encodePictures(*own, from, to, format, sink, cancelled);
    };
}

bool VCTitlePieces::encodePictures(const RangeList &ranges, int64_t from, int64_t to,
    const LMFFVideoFormat &format, const LMTitleFramePipeline::Sink &sink,
    const std::function<bool()> &cancelled)
{
    VCVideoConverter &c = m_converter;
    const std::shared_ptr<LMCImagePool> pool = c.m_imagePool;
    // Made when a frame first has no picture: most pieces need none.
    std::once_flag blackMade;
    FramePtr black;
    // Picture threads can ask for black at the same time as this one, hence the once flag.
    const auto blackOnce = [&blackMade, &black, &format] {
        std::call_once(blackMade, [&black, &format] { black = blackPicture(format); });
        return black;
    };
    VCConverterStages stages(m_pictureThreads, picturesInFlight(m_pictureThreads), format);
    // The copies stay in export mode until every picture of the piece is made.
    std::vector<std::unique_ptr<LMMovieExportScope>> exports;
    LastPicture last;
    bool stopped = false;
    for (const Range &range : ranges) {
        const int64_t lo = std::max(from, range.firstFrame);
        const int64_t hi = std::min(to, range.endFrame);
        if (lo >= hi || stopped)
            continue;
        const std::shared_ptr<PlayableMovie> movie = range.clip ? range.clip->movie() : nullptr;
        const int64_t start = range.clip ? range.clip->trimStart() : 0;
        const bool direct = m_copyImage && range.clip && c.isCanCopyImageForMovie(range.clip);
        if (movie) {
            range.clip->updateMovieWatermarkImageIfNeeded();
            // Opened at the first frame wanted rather than at the trim, since from may lie well
            // inside the range.
            exports.push_back(std::make_unique<LMMovieExportScope>(
                movie, start + m_format.frameStart(lo) - range.offset));
        }
        // Its sound is never read: the clock stands at each frame's time.
        auto *clocked = dynamic_cast<LMFFMovie *>(movie.get());
        for (int64_t n = lo; n < hi; ++n) {
            // The pause comes before the cancel test, so a cancel made during the wait is seen
            // before another picture is submitted.
            if (c.isPaused())
                c.waitWhilePaused();
            if (c.isCanceled() || (cancelled && cancelled())) {
                stopped = true;
                stages.cancel();
                break;
            }
            // n is taken by value because the loop has moved on when the picture is ready. The
            // inner job holds the frame until sink has had it.
            const WriteFrame writeFrame
                = [&sink, &blackOnce, n](FramePtr frame) -> VCConverterStages::WriteJob {
                if (!frame)
                    frame = blackOnce();
                return [&sink, frame, n] { sink(n, frame.get()); };
            };
            // From title time to movie time, the reverse of keyFrames: at 25 fps, frame 260 starts
            // at 10.4 s, which in a clip placed at 10 s and trimmed to 2 s is 2.4 s.
            const int64_t time = start + m_format.frameStart(n) - range.offset;
            if (clocked)
                clocked->update_current_time_to(time);
            decodeAndSubmit(stages, movie.get(), range.clip, time, direct, pool, writeFrame, &last);
        }
    }
    // Waited for before returning: queued jobs refer to sink and the black picture, and the export
    // scopes must not end under them.
    stages.finish();
    if (stages.failures() > 0) {
        c.fail(failureText(Failure::Pictures, m_path));
        return false;
    }
    return !stopped;
}

// ---- sound

void VCTitlePieces::startSoundRange()
{
    VCVideoConverter &c = m_converter;
    const Range &range = m_ranges[m_soundRange];
    // The converter is shown the document's clip, though the sound is read from its copy.
    c.m_currentMovie.set(range.clip);
    c.m_currentMovieIndex = int(m_soundRange) + 1;
    const std::shared_ptr<PlayableMovie> movie = range.sound->movie();
    m_soundExport.reset(); // the range before first: it may be the same movie
    m_soundExport = std::make_unique<LMMovieExportScope>(movie, range.clip->trimStart(),
        LMMovieExportScope::Setup { .disableVideo = true,
            .copyAudio = false,
            .copyVideo = false,
            .soundFormat = LMTitleEncoder::soundFormat() });
    // Kept ranges of one movie in a row seek it once each.
    const bool rewind
        = m_soundRange + 1 >= m_ranges.size() || m_ranges[m_soundRange + 1].sound->movie() != movie;
    // With ranges over movies A, A and B, the second and third set a rewind and the first does
    // not.
    if (rewind)
        m_soundExport->setRewind(range.clip->trimStart());
}

bool VCTitlePieces::nextSoundBlock()
{
    // A loop, because a range can be too short to hold a sample and is then passed over.
    while (m_soundRange < m_ranges.size() && m_soundRead >= m_ranges[m_soundRange].samples) {
        m_soundExport.reset();
        ++m_soundRange;
        m_soundRead = 0;
    }
    if (m_soundRange >= m_ranges.size())
        return false;
    const Range &range = m_ranges[m_soundRange];
    if (!m_soundExport)
        startSoundRange();
    const std::shared_ptr<PlayableMovie> movie = range.sound->movie();
    const auto [fadeIn, fadeOut] = fadeFrames(range.clip, m_rate);
    // A block never crosses into the next range: 2500 samples in blocks of 1024 would give 1024,
    // 1024 and 452.
    const int frames
        = int(std::min<int64_t>(VCVideoConverter::kAudioBlock, range.samples - m_soundRead));
    // Two interleaved channels, zeroed first, so a range without audio still takes up its time as
    // silence.
    m_block.assign(size_t(frames) * 2, 0.0f);
    if (movie && movie->hasAudio())
        VCVideoConverter::readMovie(*movie, m_block.data(), m_block.size(), frames, m_soundRead,
            range.samples, fadeIn, fadeOut);
    m_soundRead += frames;
    m_blockAt = 0;
    return true;
}

// count is in stereo sample frames, and calls continue where the last one ended. With 24 frames
// left in the block and 100 asked for, 48 floats are copied and the other 76 frames come from the
// next block.
void VCTitlePieces::readSound(float *samples, int count)
{
    while (count > 0) {
        if (m_blockAt >= m_block.size() && !nextSoundBlock())
            return; // past the title: silence
        const size_t floats = std::min(size_t(count) * 2, m_block.size() - m_blockAt);
        std::copy_n(m_block.data() + m_blockAt, floats, samples);
        m_blockAt += floats;
        samples += floats;
        count -= int(floats / 2);
    }
}
