#pragma once

// One file of a disc (VIDEO_TS.IFO, VTS_01_1.VOB ...) by name, size and reads, read through
// libdvdread so it works alike for folders, images and devices. A file of the title VOBs is
// one part of the domain file libdvdread presents as one; offset places the part in it.
// Made closed by LMDVD::dvdFiles(); its user opens it.

#include <QString>

#include <cstdint>
#include <memory>

class LMDVD;
struct dvd_file_s;

class LMDVDFile
{
public:
    static constexpr int kBlockSize = 2048;

    LMDVDFile(std::shared_ptr<LMDVD> dvd, int32_t domain, int32_t titleNum, int32_t filePart,
        int64_t offset, int64_t fileSize);
    virtual ~LMDVDFile();
    LMDVDFile(const LMDVDFile &) = delete;
    LMDVDFile &operator=(const LMDVDFile &) = delete;

    const std::shared_ptr<LMDVD> &dvd() const { return m_dvd; }
    // 0 information file, 1 backup information file, 2 menu VOBs, 3 title VOBs.
    int32_t dvd_read_domain() const { return m_domain; }
    // Title-set number; 0 is the video manager.
    int32_t title_num() const { return m_titleNum; }
    // Part number, from 0.
    int32_t file_part() const { return m_filePart; }
    dvd_file_s *dvd_file() const { return m_file; }
    // Bytes.
    int64_t file_size() const { return m_fileSize; }
    // Byte offset of the part within the domain's file.
    int64_t offset() const { return m_offset; }

    // Opens the domain file; the handle stays null when libdvdread refuses it.
    void open();
    bool isOpen() const { return m_file != nullptr; }
    void close();
    int64_t filesize() const { return m_fileSize; }

    // Up to size bytes of the part from offset into buffer, never past its end; the bytes
    // read, 0 at the end, -1 when the file is not open or cannot be read. VOB domains are
    // read in whole blocks, so an unaligned offset or size goes through a scratch area.
    int64_t read(uint8_t *buffer, int64_t offset, int32_t size);

    // "VIDEO_TS/" and the file's name on disc.
    QString filename() const;
    QString description() const;

private:
    int64_t readBlocks(uint8_t *buffer, int64_t offset, int32_t size);

    std::shared_ptr<LMDVD> m_dvd;
    int32_t m_domain = 0;
    int32_t m_titleNum = 0;
    int32_t m_filePart = 0;
    dvd_file_s *m_file = nullptr;
    int64_t m_fileSize = 0;
    int64_t m_offset = 0;
};
