/*
 * Writes sound through a movie file writer that is given only an audio stream. The output()
 * functions hand back an object whose writer is already started; samples then go straight to it
 * until close() or discard() lets it go. A null m_movieOutput marks the finished state, in which
 * later calls do nothing.
 */
#include "output/LMMusicFileOutput.h"

#include "output/LMFFMovieFileOutput.h"
#include "source/LMFFAudioResample.h"

#include <QDir>
#include <QFileInfo>

LMMusicFileOutput::LMMusicFileOutput() = default;

LMMusicFileOutput::~LMMusicFileOutput()
{
    // Does nothing after close() or discard(), as both have reset the writer.
    close();
}

std::shared_ptr<LMMusicFileOutput> LMMusicFileOutput::output(
    const QString &path, const LMFFMovieFileOutputFormat &format)
{
    if (path.isEmpty())
        return nullptr;
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto writer = LMFFMovieFileOutput::create();
    writer->setPath(path);
    writer->setMovieFormat(format);
    // The audio stream has to exist before startOutput; if either step fails, the run is abandoned
    // and the path stays as it was.
    if (!writer->openAudio() || !writer->startOutput()) {
        writer->abandonOutput();
        return nullptr;
    }
    auto output = std::make_shared<LMMusicFileOutput>();
    output->m_movieOutput = std::move(writer);
    output->m_path = path;
    return output;
}

std::shared_ptr<LMMusicFileOutput> LMMusicFileOutput::output(
    const QString &path, int channels, int sampleRate)
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.channel_layout = lm_get_default_channel_layout(channels);
    format.sample_rate = sampleRate;
    return output(path, format);
}

LMFFAudioFormat LMMusicFileOutput::audioInputFormat() const
{
    return m_movieOutput ? m_movieOutput->audioInputFormat() : LMFFAudioFormat {};
}

void LMMusicFileOutput::setAudioInputFormat(LMFFAudioFormat format)
{
    if (!m_movieOutput)
        return;
    m_movieOutput->setAudioInputFormat(format);
    // The writer is already started: its resampler takes the new input format now.
    m_movieOutput->resample()->convertFormat(format, m_movieOutput->outputAudioFormat());
}

void LMMusicFileOutput::writeAudioData(const QByteArray &data)
{
    if (m_movieOutput)
        m_movieOutput->writeAudioData(data);
}

bool LMMusicFileOutput::close()
{
    if (!m_movieOutput)
        return false;
    // The answer is kept before the writer is released, since it tells whether the file reached
    // the path.
    const bool placed = m_movieOutput->stopOutput();
    m_movieOutput.reset();
    return placed;
}

void LMMusicFileOutput::discard()
{
    if (m_movieOutput)
        m_movieOutput->abandonOutput();
    // Without this reset the destructor's close() would try to stop the abandoned writer again.
    m_movieOutput.reset();
}
