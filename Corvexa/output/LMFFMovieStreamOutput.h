#pragma once

// A container writer of stream copies: any number of source streams are added with their
// parameters (copyOutputStream), and raw packets handed over as LMFFImage packets are
// re-timed per stream (writeRawPacket) or written as they are (writePacket) through the
// container's interleaving writer. Nothing is decoded or encoded.
//
// Calling order: copyOutputStream..., startOutput, write..., stopOutput; one file per
// writer. The file is written under a hidden name beside the path and moved over it by a
// successful stopOutput, so an existing file there is replaced only by a finished one; the
// destructor stops a writer that was started and not stopped. Used by one thread at a time.

#include "core/LMFFHolders.h"

#include <QString>

#include <memory>

struct AVPacket;
struct AVStream;
class LMFFImage;
class LMFFMovieStream;
class LMPendingOutputFile;

class LMFFMovieStreamOutput
{
public:
    LMFFMovieStreamOutput();
    ~LMFFMovieStreamOutput();
    LMFFMovieStreamOutput(const LMFFMovieStreamOutput &) = delete;
    LMFFMovieStreamOutput &operator=(const LMFFMovieStreamOutput &) = delete;

    static std::shared_ptr<LMFFMovieStreamOutput> outputWithPath(const QString &path);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Makes the container on first need: the ".m4a" muxer for an "m4r" path, otherwise the
    // one FFmpeg guesses from the path. False when there is none.
    bool createMovieOutput();
    bool isMovieOpen() const { return m_formatContext != nullptr; }
    // The container; null before the first stream and after stopOutput.
    AVFormatContext *formatContext() const { return m_formatContext.get(); }

    // Adds a copy of the source stream (parameters, aspect, rates, time base); null when
    // there is no container or the source has no parameters.
    std::shared_ptr<LMFFMovieStream> copyOutputStream(const AVStream *source);

    // Opens the file and writes the header. False for a muxer without a file of its own,
    // when the file cannot be opened or the header is refused.
    bool startOutput();
    // A copied packet: its times (in the image's time base) moved by the image's offset
    // into the stream's time base; decode times only move forward (a non-video packet
    // that would go back is dropped); the writer's first video packet starts at 0.
    void writeRawPacket(const LMFFImage &image, LMFFMovieStream &stream);
    // Sets the stream index and hands the packet to the interleaving writer (which takes
    // its data). A packet the muxer refuses is lost, and logged. False when not started or
    // when the file could not be written (a full disk): the output then fails as a whole.
    bool writePacket(AVPacket *packet, AVStream *stream);
    // Flushes the interleaving queue, writes the trailer, closes the file and moves it over
    // the path. True when the file is there; otherwise (also after a write error) what this
    // writer wrote is removed and the path is left as it was. The container is freed either
    // way.
    bool stopOutput();
    // Like stopOutput, but the file is never moved over the path: a cancelled run.
    void abandonOutput();

private:
    bool finish(bool keep);

    LMFFFormatContextPtr m_formatContext;
    std::unique_ptr<LMPendingOutputFile> m_file;
    bool m_started = false;
    bool m_video_write_started = false;
    int m_writeError = 0; // of the last refused packet; 0 after one was written
    QString m_path;
};
