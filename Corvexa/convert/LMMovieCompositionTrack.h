#pragma once

// One stream of one media file placed at a position on a composition's output timeline
// (LMMovieComposition). Each track opens its own reading of the file, so two tracks of the
// same file read independently. Archived by "path", "position" and "rate".
//
// Used by one thread at a time (the exporting one).

#include "core/LMFFHolders.h"

#include <archive/Object.h>

#include <QString>

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

struct AVCodecContext;
struct AVPacket;
struct AVStream;
class LMMediaSource;

class LMMovieCompositionTrack : public Platform::Object
{
public:
    LMMovieCompositionTrack();
    ~LMMovieCompositionTrack() override;

    // A new track: stream 0, position 0, rate 1.
    static std::shared_ptr<LMMovieCompositionTrack> track();
    // One track per stream of the file (track 0, 1, ...); empty when the file does not open.
    static std::vector<std::shared_ptr<LMMovieCompositionTrack>> tracksWithPath(
        const QString &path);

    bool finished() const { return m_finished; }
    void setFinished(bool finished) { m_finished = finished; }
    // Index of the stream in the file.
    int track_index() const { return m_track; }
    void setTrack(int index) { m_track = index; }
    // Index of the track's output stream in the last export; -1 when it had none.
    int map() const { return m_map; }
    void setMap(int map) { m_map = map; }
    // Written into the output stream's "language" when not empty.
    QString languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString &code) { m_languageCode = code; }
    std::shared_ptr<LMMediaSource> source() const { return m_source; }
    void setSource(std::shared_ptr<LMMediaSource> source);
    // Where the track starts on the output timeline; seconds.
    double position() const { return m_position; }
    void setPosition(double seconds) { m_position = seconds; }
    // Playback rate; kept and archived, not applied by the export.
    double rate() const { return m_rate; }
    void setRate(double rate) { m_rate = rate; }
    // Decode time of the last packet read; seconds.
    double dts() const { return m_dts; }
    void setDts(double seconds) { m_dts = seconds; }

    // Setting the path makes a new source for it; reading answers the source's path.
    QString path() const;
    void setPath(const QString &path);

    void open();
    // The source stream number track_index() (opening first); null when out of range.
    AVStream *avstream();
    // A codec context made from the stream's parameters (not opened); null without stream.
    AVCodecContext *codecContext();
    int codecID(); // AVCodecID; 0 without stream
    int mediaType(); // AVMediaType; -1 without stream
    bool isVideo() { return mediaType() == AVMEDIA_TYPE_VIDEO; }
    bool isAudio() { return mediaType() == AVMEDIA_TYPE_AUDIO; }
    bool isSubtitle() { return mediaType() == AVMEDIA_TYPE_SUBTITLE; }

    // The file's duration and start time; seconds.
    double duration() const;
    double startTime() const;

    // The next packet of the file, whatever its stream; true on success.
    bool readSourceFrame(AVPacket *packet);
    // The next packet of this track's stream (others are dropped), dts() set from it; at the
    // end of the file finished() becomes true and the answer is false.
    virtual bool readFrame(AVPacket *packet);

    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    bool m_finished = false;
    int m_track = 0;
    int m_map = -1;
    QString m_languageCode;
    std::shared_ptr<LMMediaSource> m_source;
    double m_position = 0;
    double m_rate = 1.0;
    double m_dts = 0;
    LMFFCodecContextPtr m_codecContext;
};
