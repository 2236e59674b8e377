#pragma once

// A DVD-Video disc, disc image or VIDEO_TS folder read through libdvdread into a small
// model: volume name, title sets (format, aspect, languages, VOB ranges) and their titles
// as sector runs. Reading happens once, in open(); the model is not changed afterwards.
// The information files are parsed in a child program (LMDVDStructure), never in this
// process: libdvdread corrupts memory on damaged tables.
// The reader handle stays open for the object's life (sources and virtual files over the
// disc read through it) and is closed when the object is destroyed.

#include "dvd/LMDVDTitleSet.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class LMDVDFile;
class LMDVDSource;
class LMDVDStructure;
struct dvd_reader_s;

class LMDVD : public std::enable_shared_from_this<LMDVD>
{
public:
    // A disc read from path (a device, an image file, or a folder holding or being
    // VIDEO_TS); null when libdvdread cannot open it or its structure cannot be read (a
    // damaged disc), with the reason in error. A disc without a readable manager table has
    // no title sets; a title set whose tables cannot be read is skipped; only the first 99
    // title sets of a manager table that names more are read.
    static std::shared_ptr<LMDVD> open(const QString &path, QString *error = nullptr);
    virtual ~LMDVD();
    LMDVD(const LMDVD &) = delete;
    LMDVD &operator=(const LMDVD &) = delete;

    // The reader handle, owned by this object.
    dvd_reader_s *dvd_reader() const { return m_dvd; }
    dvd_reader_s *dvd() const { return m_dvd; }
    // Held around every libdvdread call on the reader once the disc is shared (opening,
    // reading, sizing and closing its files): an image or a device is read through one
    // file position for the whole disc.
    std::mutex &readerLock() const { return m_readerLock; }

    QString path() const { return m_path; }
    QString volume() const { return m_volume; }
    const std::vector<std::shared_ptr<LMDVDTitleSet>> &title_sets() const { return m_titleSets; }
    // Manager region byte: one bit per region code, set when the disc does not play there.
    int32_t region() const { return m_region; }

    bool split_by_vob() const { return m_splitByVob; }
    void setSplit_by_vob(bool split) { m_splitByVob = split; }

    // Runs at or above which a title is offered as its separate runs.
    static int dvdTitleSplitVobCount() { return 200; }

    // Titles that have runs, over all title sets: those titleSources_default() offers, a
    // title offered as its separate runs counting once. This, not the number of
    // titleSources(), is the disc's title count.
    int titleCount() const;

    // Sources to read the disc's content: titleVobSources() when split_by_vob, else
    // titleSources_default().
    std::vector<std::shared_ptr<LMDVDSource>> titleSources();
    // One source per title that has runs; a title of dvdTitleSplitVobCount() runs or more
    // gives its per-run sources instead.
    std::vector<std::shared_ptr<LMDVDSource>> titleSources_default();
    // One source per VOB range that covers sectors.
    std::vector<std::shared_ptr<LMDVDSource>> titleVobSources();
    // One closed virtual file per entry of dvdFileParts().
    std::vector<std::shared_ptr<LMDVDFile>> dvdFiles();

    // One file part of the disc as libdvdread stats it: what a virtual disc file covers.
    struct FilePart
    {
        int titleSet = 0; // 0 for the video manager (VIDEO_TS.*)
        int domain = 0; // 0 information, 1 backup information, 2 menu VOBs, 3 title VOBs
        int part = 0; // from 0; only title VOBs have more than one
        int64_t offset = 0; // bytes: the sizes of the earlier parts of the domain
        int64_t size = 0; // bytes
    };
    // Every part of every file, title-set index 0 (manager) to the manager's title-set
    // count, domains in order; the manager has no title VOBs. Missing files are left out.
    std::vector<FilePart> dvdFileParts() const;

    // libdvdread's reader for path, its messages sent to our log; null when it cannot open
    // it. The caller closes it with DVDClose.
    static dvd_reader_s *openReader(const QString &path);
    // Entries of a cell address table whose last byte is lastByte: 12 bytes each after an
    // 8-byte header.
    static uint32_t cellAddressEntries(uint32_t lastByte);
    // Whether a cell's VOB id names one of vobCount VOBs; corrupt tables name 0 or more.
    static bool validVob(uint32_t vobId, size_t vobCount)
    {
        return vobId >= 1 && vobId <= vobCount;
    }

private:
    LMDVD(dvd_reader_s *dvd, const QString &path);
    void readVolumeName();
    void readTitleSets(const LMDVDStructure &structure);

    dvd_reader_s *m_dvd = nullptr;
    mutable std::mutex m_readerLock;
    QString m_path;
    QString m_volume;
    std::vector<std::shared_ptr<LMDVDTitleSet>> m_titleSets;
    int32_t m_region = 0;
    int m_managerTitleSetCount = 0; // as the manager names them, at most 99; read or skipped
    bool m_splitByVob = false;
};
