#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"

#include <convert/LMTitleEncoder.h>
#include <core/LMFFTypes.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class LMMovieExportScope;
class VCVideoConverter;

// A converter's DVD title encoded as GOP-aligned pieces at once (LMTitleEncoder with a
// Title): the kept ranges of the title's clips laid on its output frame grid and sound grid
// (the range table); for each piece, copies of the clips it covers over sources of their
// own and the pictures of its frames from them (decoded, edited and converted on stages of
// its own); and the title's sound, read once over the whole title from copies of the clips
// over movies of their own (the clips themselves where they cannot be copied) in the one
// pipeline's blocks with its fades, so that the document's movies stay as they are while
// pieces are copied from them. Progress, pause, cancel and failures
// go to the converter.
//
// Threads: convert() on the converter's thread; each piece's pictures on that piece's
// thread; the sound on the thread LMTitleEncoder reads it on, one at a time.
class VCTitlePieces
{
public:
    // The title of the converter's clips, written to path in format.
    VCTitlePieces(VCVideoConverter &converter, QString path, LMFFMovieFileOutputFormat format);
    ~VCTitlePieces();
    VCTitlePieces(const VCTitlePieces &) = delete;
    VCTitlePieces &operator=(const VCTitlePieces &) = delete;

    // The title as that many pieces; false, with nothing written, when its clips could not be
    // copied (the one pipeline takes it then).
    bool convert(int pieces);

private:
    // A kept range on the title's grids.
    struct Range
    {
        std::shared_ptr<PlayableClip> clip;
        std::shared_ptr<PlayableClip> sound; // what its sound is read from (makeSoundClips)
        size_t entry = 0; // the title's clip it is a kept range of
        size_t range = 0; // of that clip's validClips
        int64_t offset = 0; // microseconds of the title before it
        int64_t length = 0; // microseconds
        int64_t firstFrame = 0; // its frames on the output grid: [firstFrame, endFrame)
        int64_t endFrame = 0;
        int64_t samples = 0; // its sample frames of sound
    };
    using RangeList = std::vector<Range>;

    void makeRanges();
    // Copies of clips over movies of their own: one movie copy for the clips of one movie.
    struct Copies
    {
        std::map<const PlayableMovie *, std::shared_ptr<PlayableMovie>> movies;
        std::map<size_t, PlayableClip::ClipList> ranges; // the copies' ranges, by entry
    };
    // The range's clip over a copy of its movie with its video decoded on decoderThreads
    // (0: the default), of its pictures alone when picturesOnly; null when it cannot be
    // copied.
    std::shared_ptr<PlayableClip> copyOf(
        const Range &range, Copies &copies, int decoderThreads, bool picturesOnly = false) const;
    // Every range's sound clip: a copy, or the clip itself when it cannot be copied.
    void makeSoundClips();
    // The output frames that show a key frame of a range's source (read from the sound's
    // copies, which nothing else uses yet), ascending.
    std::vector<int64_t> keyFrames() const;
    int64_t sampleAt(int64_t time) const;
    // The piece of frames [first, end): its ranges over copies of their clips; empty when a
    // clip could not be copied.
    LMTitleEncoder::Pictures picturesOf(int64_t first, int64_t end);
    // Frames [from, to) of a piece's ranges to the sink.
    bool encodePictures(const RangeList &ranges, int64_t from, int64_t to,
        const LMFFVideoFormat &format, const LMTitleFramePipeline::Sink &sink,
        const std::function<bool()> &cancelled);
    // The next count sample frames of the title's sound.
    void readSound(float *samples, int count);
    // The next block of the title's sound into m_block; false past the title.
    bool nextSoundBlock();
    void startSoundRange();
    void finish(LMTitleEncoder::Result result, const LMTitleEncoder &encoder);

    VCVideoConverter &m_converter;
    const QString m_path;
    const LMFFMovieFileOutputFormat m_format;
    int m_rate = 0; // of the sound grid
    int m_pictureThreads = 1;
    int m_decoderThreads = 0; // of each piece's video decoders; 0: the default
    bool m_copyImage = true;
    PlayableClip::ClipList m_entries; // the title's clips
    RangeList m_ranges;
    int64_t m_duration = 0; // microseconds of all ranges

    // The sound's place: the range, its sample frames read, the block being handed out.
    size_t m_soundRange = 0;
    int64_t m_soundRead = 0;
    std::unique_ptr<LMMovieExportScope> m_soundExport; // of the range being read
    std::vector<float> m_block;
    size_t m_blockAt = 0;
};
