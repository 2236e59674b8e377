#pragma once

#include <cstdint>
#include <memory>

struct AVStream;

// One copied stream of a stream-copy writer (LMFFMovieStreamOutput): the output stream and
// the times of the last packets written to it, by which later packets are re-timed.
class LMFFMovieStream
{
public:
    static std::shared_ptr<LMFFMovieStream> create() { return std::make_shared<LMFFMovieStream>(); }

    // A video stream; every other kind is re-timed like audio.
    bool isVideo() const { return m_isVideo; }
    void setIsVideo(bool isVideo) { m_isVideo = isVideo; }
    // The output stream; belongs to the writer's container (non-owning).
    AVStream *stream() const { return m_stream; }
    void setStream(AVStream *stream) { m_stream = stream; }
    // Decode time of the last packet written, in the output stream's time base.
    int64_t write_pts() const { return m_write_pts; }
    void setWrite_pts(int64_t pts) { m_write_pts = pts; }
    // Video: presentation minus decode time of the last packet that had both, in the output
    // stream's time base; a packet without a presentation time gets the same distance.
    int64_t reorder() const { return m_reorder; }
    void setReorder(int64_t reorder) { m_reorder = reorder; }

private:
    bool m_isVideo = false;
    AVStream *m_stream = nullptr;
    int64_t m_write_pts = 0;
    int64_t m_reorder = 0;
};
