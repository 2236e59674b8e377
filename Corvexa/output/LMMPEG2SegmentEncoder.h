#pragma once

// The MPEG-2 encoder of one piece of a DVD title's video: the title's encoder settings
// (LMFFMovieFileOutput::setUpVideoEncoder), set to continue the title at frame
// firstFrame. Its packets carry the title's times (frame index x frame duration, in
// timeBase()), its GOP time codes count from firstFrame, and its constant-rate buffer
// model starts at startLevel bits, so that the pieces join into one stream whose buffer
// holds when each piece's end is filled back to its successor's start (see
// LMSegmentedDVDEncoder). The encoder keeps kHeadroomBits below the title's buffer
// size, room for the part of a bit byte-sized filling leaves over; its packets get the zero
// bytes that hold its model's size over a long piece too (LMConstantRateBuffer).
//
// Threads: used by one thread at a time. Opening holds LMGlobalLock.

#include "core/LMFFHolders.h"
#include "core/LMFFTypes.h"
#include "output/LMConstantRateBuffer.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class LMMPEG2SegmentEncoder
{
public:
    static constexpr int kHeadroomBits = 64;

    // Takes each packet (the encoder keeps ownership; the sink copies what it keeps); false
    // stops the encoding.
    using PacketSink = std::function<bool(const AVPacket *packet)>;

    // threads: the encoder's slice threads (0: as many as it likes). startLevel: bits in the
    // buffer before the first picture leaves it; 0 leaves the encoder's own choice, which
    // is what the title's one encoder starts from.
    LMMPEG2SegmentEncoder(const LMFFMovieFileOutputFormat &format, int64_t firstFrame,
        int64_t startLevel, int threads, const QString &path);
    ~LMMPEG2SegmentEncoder();
    LMMPEG2SegmentEncoder(const LMMPEG2SegmentEncoder &) = delete;
    LMMPEG2SegmentEncoder &operator=(const LMMPEG2SegmentEncoder &) = delete;

    // The title's chapter frames (LMFFMovieFileOutput::setChapterFrames), before open: the
    // pictures of this piece on the title's planned GOP starts open GOPs.
    void setChapterFrames(std::vector<int64_t> frames) { m_chapterFrames = std::move(frames); }
    // False (logged) when the encoder cannot be made or opened.
    bool open();
    bool isOpen() const { return m_codec != nullptr; }
    // One picture in the encoder's format (yuv420p at the title's size), shown for one frame.
    bool encode(const AVFrame *frame, const PacketSink &sink);
    // Takes out the packets the encoder still holds.
    bool drain(const PacketSink &sink);

    AVRational timeBase() const; // one tick a frame
    int64_t firstFrame() const { return m_firstFrame; }
    int64_t frames() const { return m_frames; } // encoded so far
    int64_t startLevel() const { return m_startLevel; } // bits, as opened
    int64_t bufferSize() const; // bits, of the encoder's model
    double bitsPerFrame() const; // what enters the buffer in one frame period
    int64_t bits() const { return m_bits; } // of the packets given out
    // The buffer level the encoder's model reaches before the picture after its last one
    // leaves: startLevel + frames x bitsPerFrame - bits.
    double endLevel() const;

private:
    bool receive(const PacketSink &sink);

    LMFFMovieFileOutputFormat m_format;
    int64_t m_firstFrame;
    int64_t m_startLevel;
    int m_threads;
    QString m_path;
    std::vector<int64_t> m_chapterFrames;
    LMFFCodecContextPtr m_codec;
    std::optional<LMConstantRateBuffer> m_buffer; // made as the encoder opens
    int64_t m_frames = 0;
    int64_t m_bits = 0;
};
