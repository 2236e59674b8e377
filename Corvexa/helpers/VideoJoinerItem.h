#pragma once

#include <archive/Object.h>

#include <QString>

// One piece of a VideoJoiner: a movie file and where and how fast it plays in the joined
// movie. Archived under "path", "position" and "rate"; absent keys decode as empty and 0.
class VideoJoinerItem : public Platform::Object
{
public:
    VideoJoinerItem() = default;
    VideoJoinerItem(const QString &path, double position, double rate);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    double position() const { return m_position; }
    void setPosition(double position) { m_position = position; }
    double rate() const { return m_rate; }
    void setRate(double rate) { m_rate = rate; }

    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    // A key holding another type than its own fails the decoding.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    QString m_path;
    double m_position = 0.0;
    double m_rate = 0.0;
};
