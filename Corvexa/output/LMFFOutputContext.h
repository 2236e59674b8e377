#pragma once

// The container set-up both writers share: the file writer that encodes and the writer of
// stream copies.

#include "core/LMFFHolders.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <QString>

#include <memory>

struct AVPacket;
struct AVStream;
class LMFFImage;
class LMPendingOutputFile;

class LMFFOutputContext
{
public:
    // The container for the path: the ".m4a" muxer for an "m4r" path, otherwise the one
    // FFmpeg guesses from the path. Null when there is none.
    static LMFFFormatContextPtr create(const QString &path);
    // A new stream of the container with the source's parameters, aspect, rates and time
    // base, and no codec tag (the container picks its own). The container owns it; null when
    // it cannot be made.
    static AVStream *copyStream(AVFormatContext *context, const AVStream *source);

    // Opens a file reserved beside the destination (LMPendingOutputFile) as the container's
    // file and writes the header. Null, with nothing left behind, for a muxer without a file
    // of its own, when no file can be reserved or opened, or when the header is refused.
    static std::unique_ptr<LMPendingOutputFile> openFile(
        AVFormatContext *context, const QString &destination);
    // Closes the container's file. With keep, it is moved over the destination: true when it
    // is there now. Otherwise, or when closing fails, it is removed and the destination is
    // left as it was.
    static bool closeFile(
        AVFormatContext *context, std::unique_ptr<LMPendingOutputFile> file, bool keep);

    // Hands the packet, as one of stream, to the container's interleaving writer, which takes
    // its data. A packet the muxer refuses is lost, and logged; false only when writing to the
    // file failed (a full disk), after which the file is of no use. Failures are logged with
    // the stream and path, a run of failures with one code once: lastError keeps the code of
    // the last failure, 0 after a packet was written.
    static bool writePacket(AVFormatContext *context, AVPacket *packet, const AVStream *stream,
        const QString &path, int &lastError);
    // Writes out what the interleaving queue still holds, then the trailer. A queued packet
    // the muxer refuses is lost as above; false on a write error or a refused trailer.
    static bool writeTrailer(AVFormatContext *context, const QString &path);

    // A copy of the image's packet with its times (in the image's time base) moved by the
    // image's offset into the time base `to`. Decode times only move forward from lastDts,
    // which is updated: a video packet is pushed past it, any other packet that would go
    // back is dropped (null). A packet without a presentation time gets one as
    // fillPresentationTime gives it. The writer's first video packet (videoStarted false)
    // starts at 0. Null too when the image holds no packet.
    static LMFFPacketPtr retimedPacket(const LMFFImage &image, AVRational to, bool video,
        int64_t &lastDts, bool &videoStarted, int64_t &reorder);
    // Program streams stamp only some packets with a presentation time, and containers that
    // need one on every packet refuse the others. A copied packet without one gets its
    // decode time, plus for video `reorder`: the presentation minus decode time of the last
    // video packet of the stream that had both, which a video packet with both updates.
    // Times in the packet's time base; a packet without a decode time is left as it is.
    static void fillPresentationTime(AVPacket *packet, bool video, int64_t &reorder);
};
