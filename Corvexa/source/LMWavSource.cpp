#include "source/LMWavSource.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

std::shared_ptr<LMWavSource> LMWavSource::mediaWithPath(const QString &path)
{
    return makeWithPath<LMWavSource>(path);
}

std::shared_ptr<LMMediaSource> LMWavSource::copy() const
{
    return mediaWithPath(fullpath());
}

QString LMWavSource::path() const
{
    return QStringLiteral("filename.wav");
}

QByteArray LMWavSource::header()
{
    QByteArray bytes(kHeaderSize, '\0');
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    auto put32 = [p](int at, uint32_t value) { qToLittleEndian<uint32_t>(value, p + at); };
    auto put16 = [p](int at, uint16_t value) { qToLittleEndian<uint16_t>(value, p + at); };
    memcpy(p + 0, "RIFF", 4);
    put32(4, 0); // left 0: the stream is longer than a RIFF size can say anyway
    memcpy(p + 8, "WAVE", 4);
    memcpy(p + 12, "fmt ", 4);
    put32(16, 16);
    put16(20, 3); // IEEE float
    put16(22, 2);
    put32(24, 44100);
    put32(28, 352800); // bytes per second
    put16(32, 8); // bytes per sample frame
    put16(34, 32);
    memcpy(p + 36, "fact", 4);
    put32(40, 4);
    put32(44, 0);
    memcpy(p + 48, "data", 4);
    put32(52, uint32_t(kDataSize));
    return bytes;
}

int LMWavSource::read(uint8_t *buffer, int size)
{
    const int64_t position = read_offset();
    if (position < 0 || size <= 0)
        return 0;
    size = int(std::clamp<int64_t>(filesize() - position, 0, size));
    if (position >= kHeaderSize)
        return readData(buffer, size);
    static const QByteArray bytes = header();
    const int fromHeader = std::min<int>(size, kHeaderSize - int(position));
    memcpy(buffer, bytes.constData() + position, size_t(fromHeader));
    // The data after the header starts at byte kHeaderSize of the stream (the whole size
    // was clamped above), so the hook is told that offset, not the header position.
    return fromHeader + readData(buffer + fromHeader, int64_t(kHeaderSize), size - fromHeader);
}

int LMWavSource::readData(uint8_t *buffer, int size)
{
    size = int(std::clamp<int64_t>(filesize() - read_offset(), 0, size));
    return readData(buffer, read_offset(), size);
}

int LMWavSource::readData(uint8_t *buffer, int64_t, int size)
{
    if (size <= 0)
        return 0;
    memset(buffer, 0, size_t(size));
    return size;
}
