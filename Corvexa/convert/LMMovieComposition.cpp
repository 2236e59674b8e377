#include "convert/LMMovieComposition.h"

#include "convert/LMMovieCompositionTrack.h"
#include "core/CorvexaLog.h"
#include "core/LMFFHolders.h"
#include "core/LMFFLog.h"
#include "output/LMFFMovieStream.h"
#include "output/LMFFMovieStreamOutput.h"
#include "output/LMFFOutputContext.h"
#include "source/LMMediaSource.h"
#include "timeline/LMFFMovie.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cmath>

namespace {

// A track with the output stream its packets go to.
struct MappedTrack
{
    std::shared_ptr<LMMovieCompositionTrack> track;
    AVStream *source = nullptr;
    AVStream *stream = nullptr;
    int64_t lastDts = AV_NOPTS_VALUE; // output time base
    int64_t reorder = 0; // video: pts - dts of the last packet that had both
};

// Seconds a track's own times are moved by to stand at its position.
double trackShift(const LMMovieCompositionTrack &track)
{
    return track.position() - track.startTime();
}

// Rewinds every track and gives each one that can be read a copy of its stream in output;
// *total is the end of the latest track, in seconds.
std::vector<MappedTrack> mapTracks(const LMMovieComposition::TrackList &tracks,
    LMFFMovieStreamOutput &output, const QString &path, double *total)
{
    std::vector<MappedTrack> mapped;
    *total = 0;
    for (const auto &track : tracks) {
        track->setMap(-1);
        track->setFinished(false);
        track->setDts(0);
        // An earlier export has read the file: read it again from the start.
        if (track->source() && track->source()->isOpen())
            track->setSource(track->source()->copy());
        AVStream *source = track->avstream();
        if (!source || !track->codecContext())
            continue;
        // Output times are whole microseconds: a track placed beyond them, or at no number
        // at all (an archive may say anything), could never be reached slice by slice.
        if (!(std::fabs(trackShift(*track)) < double(INT64_MAX / AV_TIME_BASE))) {
            qCWarning(lcCorvexa) << "left out the track of" << track->path() << "at position"
                                 << track->position();
            continue;
        }
        const std::shared_ptr<LMFFMovieStream> copy = output.copyOutputStream(source);
        if (!copy)
            continue;
        AVStream *stream = copy->stream();
        if (!track->languageCode().isEmpty()) {
            if (const int error = av_dict_set(
                    &stream->metadata, "language", track->languageCode().toUtf8().constData(), 0);
                error < 0)
                LMFFLog::failed("av_dict_set", LMFFLog::streamSubject(stream, path), error);
        }
        track->setMap(stream->index);
        mapped.push_back({ track, source, stream });
        *total = std::max(*total, track->position() + track->duration());
    }
    return mapped;
}

// Moves a packet read from the entry's source into its output stream's time base, offset
// (output time base) later, with the times the muxer needs.
void retimePacket(AVPacket *packet, MappedTrack &entry, int64_t offset)
{
    const AVRational from = entry.source->time_base;
    const AVRational to = entry.stream->time_base;
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts = av_rescale_q(packet->pts, from, to) + offset;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts = av_rescale_q(packet->dts, from, to) + offset;
    else if (entry.lastDts != AV_NOPTS_VALUE)
        packet->dts = entry.lastDts + 1;
    if (!entry.track->isSubtitle())
        packet->duration = 0;
    else
        packet->duration = av_rescale_q(packet->duration, from, to);
    packet->pos = -1;
    if (packet->dts != AV_NOPTS_VALUE)
        entry.lastDts = packet->dts;
    LMFFOutputContext::fillPresentationTime(packet, entry.track->isVideo(), entry.reorder);
}

} // namespace

LMMovieComposition::LMMovieComposition() = default;

LMMovieComposition::~LMMovieComposition() = default;

std::shared_ptr<LMMovieCompositionTrack> LMMovieComposition::insert(
    const QString &path, double position, double rate)
{
    auto track = LMMovieCompositionTrack::track();
    track->setPath(path);
    track->setTrack(0);
    track->setPosition(position);
    track->setRate(rate);
    insertTrack(track);
    return track;
}

void LMMovieComposition::insertTrack(std::shared_ptr<LMMovieCompositionTrack> track)
{
    if (!track)
        return;
    m_tracks.push_back(std::move(track));
}

LMMovieComposition::TrackList LMMovieComposition::tracks() const
{
    return m_tracks;
}

void LMMovieComposition::setTracks(TrackList tracks)
{
    m_tracks = std::move(tracks);
}

double LMMovieComposition::progress() const
{
    return std::min(0.99, m_export_duration / std::max(m_total_duration.load(), 1.0));
}

bool LMMovieComposition::exportToFile(const QString &path)
{
    m_is_cancelled = false;
    m_export_duration = 0;
    LMFFMovie::initialize();
    LMFFMovieStreamOutput output;
    output.setPath(path);
    double total = 0;
    std::vector<MappedTrack> mapped = mapTracks(tracks(), output, path, &total);
    m_total_duration = total;
    LMFFPacketPtr packet(av_packet_alloc());
    if (!packet)
        LMFFLog::failed("av_packet_alloc", path, AVERROR(ENOMEM));
    if (!packet || mapped.empty() || !output.startOutput()) {
        output.abandonOutput();
        return false;
    }

    bool writable = true;
    for (double t = 0; writable && !m_is_cancelled; t += 1) {
        bool unfinished = false;
        bool read = false;
        double next = -1; // the earliest output time a track waits for
        for (MappedTrack &entry : mapped) {
            if (!writable || m_is_cancelled)
                break;
            m_export_duration = t;
            LMMovieCompositionTrack &track = *entry.track;
            const double shift = trackShift(track);
            const int64_t offset = av_rescale_q(
                int64_t(shift * AV_TIME_BASE), AV_TIME_BASE_Q, entry.stream->time_base);
            while (writable && !track.finished() && track.dts() < t + 1 - shift) {
                if (!track.readFrame(packet.get()))
                    break;
                retimePacket(packet.get(), entry, offset);
                writable = output.writePacket(packet.get(), entry.stream);
                av_packet_unref(packet.get());
                read = true;
            }
            if (!track.finished()) {
                unfinished = true;
                const double wanted = track.dts() + shift;
                next = next < 0 ? wanted : std::min(next, wanted);
            }
        }
        if (!unfinished)
            break;
        // A gap in every track: go on at the slice of the next packet instead of slice by slice.
        if (!read && !m_is_cancelled && next - 1 > t)
            t = std::floor(next) - 1;
    }
    // A packet the muxer refused is lost; a file that cannot be written fails the export.
    if (!writable || m_is_cancelled) {
        output.abandonOutput();
        return false;
    }
    return output.stopOutput();
}
