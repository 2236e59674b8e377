#pragma once

#include "source/LMCustomSource.h"

#include <QByteArray>

// A silent WAV file of three hours (44,100 Hz, stereo, 32-bit float) that exists only in
// memory: a 56-byte header and datasize() zero bytes. readData(buffer, offset, size) is
// the hook through which a subclass would supply samples.
class LMWavSource : public LMCustomSource
{
public:
    static std::shared_ptr<LMWavSource> mediaWithPath(const QString &path = QString());

    std::shared_ptr<LMMediaSource> copy() const override;

    // "filename.wav": a name only, no file exists.
    QString path() const override;
    static constexpr int kHeaderSize = 56;
    static constexpr int64_t kDataSize = 3810240000; // 352,800 bytes per second x 10,800 s
    int headerSize() const { return kHeaderSize; }
    int64_t datasize() const { return kDataSize; }
    int64_t filesize() const override { return datasize() + headerSize(); }
    // The 56 header bytes.
    static QByteArray header();

    int read(uint8_t *buffer, int size) override;
    // Clamps size to what is left after read_offset and reads there.
    int readData(uint8_t *buffer, int size);
    // size zero bytes (silence); answers size.
    virtual int readData(uint8_t *buffer, int64_t offset, int size);

protected:
    LMWavSource() = default;
    friend class LMMediaSource;
};
