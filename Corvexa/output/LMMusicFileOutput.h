#pragma once

// A writer of one audio stream into a sound file, over the movie file writer, which writes
// beside the path under a hidden name and puts the file at the path on close(); discard()
// throws the run away and leaves whatever was at the path alone.
//
// Used by one thread at a time.

#include "core/LMFFTypes.h"

#include <QByteArray>
#include <QString>

#include <memory>

class LMFFMovieFileOutput;

class LMMusicFileOutput
{
public:
    LMMusicFileOutput();
    // Closes (the file goes to the path) when neither close nor discard was sent.
    ~LMMusicFileOutput();
    LMMusicFileOutput(const LMMusicFileOutput &) = delete;
    LMMusicFileOutput &operator=(const LMMusicFileOutput &) = delete;

    // Creates the folder of the path with its missing parents, opens the audio stream in
    // that format and starts the writer; null when there is no muxer or encoder for it or
    // the file cannot be written. A file already at the path is not touched here.
    static std::shared_ptr<LMMusicFileOutput> output(
        const QString &path, const LMFFMovieFileOutputFormat &format);
    // The default format with that channel count's default layout and that sample rate.
    static std::shared_ptr<LMMusicFileOutput> output(
        const QString &path, int channels, int sampleRate);

    std::shared_ptr<LMFFMovieFileOutput> movieOutput() const { return m_movieOutput; }
    QString outputPath() const { return m_path; }

    // What writeAudioData receives: packed float, stereo, 44,100 Hz unless set; all zero
    // after close.
    LMFFAudioFormat audioInputFormat() const;
    void setAudioInputFormat(LMFFAudioFormat format);
    // Interleaved samples in audioInputFormat.
    void writeAudioData(const QByteArray &data);

    // Finishes the file and puts it at the path; true when it is there. A second close
    // does nothing (and answers false).
    bool close();
    // Finishes the writer without touching the path; what this output wrote is removed.
    void discard();

private:
    std::shared_ptr<LMFFMovieFileOutput> m_movieOutput;
    QString m_path;
};
