/*
 * Writes the subtitles of one segment to a file of their own, encoded as the file's extension
 * asks. convertSubtitles() takes the first segment and the last media of its movie, then reads
 * event after event, keeps those that begin between start and stop, and hands each to the writer
 * as one ASS rectangle. The writer must be opened with the decoder's header before startOutput(),
 * and from then on a run ends in either stopOutput() or abandonOutput().
 */
#include "convert/LMSubtitleConverter.h"

#include "core/LMFFHolders.h"
#include "core/LMFFTypes.h"
#include "output/LMFFMovieFileOutput.h"
#include "source/LMAssFrame.h"
#include "source/LMFFMedia.h"
#include "source/LMFFMediaStream.h"
#include "timeline/LMFFMovie.h"
#include "timeline/LMSegmentMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFileInfo>

#include <algorithm>

int LMSubtitleConverter::subtitleCodecForPath(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"srt")
        return AV_CODEC_ID_SUBRIP;
    // FFmpeg has no SSA encoder; its ASS encoder and muxer write ".ssa" files too.
    if (extension == u"ass" || extension == u"ssa")
        return AV_CODEC_ID_ASS;
    // Other extensions, or none, get the timed text that MP4 and MOV files carry.
    return AV_CODEC_ID_MOV_TEXT;
}

bool LMSubtitleConverter::convertSubtitles(const SegmentList &segments, const QString &path)
{
    const int64_t total = beginConversion(segments);

    const std::shared_ptr<LMSegmentMovie> segment = segments.empty() ? nullptr : segments.front();
    // A missing link from here down to the decoder, such as a movie of another class, becomes null
    // and is caught by the single test below.
    const auto movie = segment ? std::dynamic_pointer_cast<LMFFMovie>(segment->ffmovie()) : nullptr;
    const LMFFMovie::MediaList medias = movie ? movie->medias() : LMFFMovie::MediaList {};
    const std::shared_ptr<LMFFMedia> media = medias.empty() ? nullptr : medias.back();
    const std::shared_ptr<LMFFMediaStream> source = media ? media->subtitleStream() : nullptr;
    const AVCodecContext *decoder = source ? source->codecContext() : nullptr;
    if (!decoder || path.isEmpty())
        return false;

    // Makes missing parent folders too; without it, a path in a new folder could not be opened for
    // writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    LMFFMovieFileOutput writer;
    writer.setPath(path);
    if (!writer.openSubtitle(
            subtitleCodecForPath(path), decoder->subtitle_header, decoder->subtitle_header_size)
        || !writer.startOutput()) {
        writer.abandonOutput();
        return false;
    }

    const int64_t start = segment->start();
    const int64_t stop = segment->stop();
    while (!is_cancelled()) {
        const std::shared_ptr<LMAssFrame> event = media->readNextSubtitle();
        if (!event)
            break;
        if (event->pts() < start)
            continue;
        // Stopping here relies on events arriving in time order. An event exactly at stop is still
        // written.
        if (event->pts() > stop)
            break;
        // The encoder wants the display start folded into the time, and the output's times
        // count from the segment's start.
        const int64_t shown = event->pts() + int64_t(event->start_display_time()) * 1000;
        // Both times are unsigned milliseconds, so an end before the start would wrap to a huge
        // length; it gives 0 instead. From 200 to 2,700 the length is 2,500.
        const uint32_t length = event->end_display_time() > event->start_display_time()
            ? event->end_display_time() - event->start_display_time()
            : 0;
        QByteArray text = event->ass().toUtf8();
        AVSubtitleRect rect {};
        rect.type = SUBTITLE_ASS;
        // The subtitle only points at text and rect, so both must live until writeSubtitle()
        // returns.
        rect.ass = text.data();
        AVSubtitleRect *rects[] = { &rect };
        AVSubtitle subtitle {};
        subtitle.format = 1; // text
        subtitle.start_display_time = 0;
        subtitle.end_display_time = length;
        subtitle.num_rects = 1;
        subtitle.rects = rects;
        // With start at 10,000,000, an event at 10,500,000 shown 200 ms late gets 700,000.
        subtitle.pts = std::max<int64_t>(0, shown - start);
        writer.writeSubtitle(&subtitle);
        // The display delay can carry an event near stop past the total, hence the clamp.
        setConverting_time(std::clamp<int64_t>(shown - start, 0, total));
    }
    if (is_cancelled()) {
        writer.abandonOutput();
        return false;
    }
    return writer.stopOutput();
}
