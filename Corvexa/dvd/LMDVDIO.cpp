#include "dvd/LMDVDIO.h"

#include "core/CorvexaLog.h"
#include "dvd/LMDVD.h"
#include "dvd/LMDVDStructure.h"

#include <QDir>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <algorithm>
#include <memory>

namespace {

struct ReaderCloser
{
    void operator()(dvd_reader_t *dvd) const { DVDClose(dvd); }
};
struct IfoCloser
{
    void operator()(ifo_handle_t *ifo) const { ifoClose(ifo); }
};
struct FileCloser
{
    void operator()(dvd_file_t *file) const { DVDCloseFile(file); }
};

void dumpChains(int titleSet, const pgcit_t &chains)
{
    for (int i = 0; chains.pgci_srp && i < chains.nr_of_pgci_srp; ++i) {
        const pgc_t *pgc = chains.pgci_srp[i].pgc;
        if (!pgc)
            continue;
        qCInfo(lcCorvexa, "+++++++title_set %d program:%d cell:%d pgc:%d", titleSet,
            int(pgc->nr_of_programs), int(pgc->nr_of_cells), i);
        for (int c = 0; pgc->cell_playback && pgc->cell_position && c < pgc->nr_of_cells; ++c) {
            const cell_playback_t &cell = pgc->cell_playback[c];
            const cell_position_t &position = pgc->cell_position[c];
            qCInfo(lcCorvexa, "vob_id:%d cell_nr:%d sector:%d %d time:%02x:%02x",
                int(position.vob_id_nr), int(position.cell_nr), int(cell.first_sector),
                int(cell.last_sector), cell.playback_time.minute, cell.playback_time.second);
        }
        qCInfo(lcCorvexa, "time:%02x:%02x:%02x", pgc->playback_time.hour, pgc->playback_time.minute,
            pgc->playback_time.second);
    }
}

} // namespace

void LMDVDIO::test(const QString &path)
{
    std::unique_ptr<dvd_reader_t, ReaderCloser> dvd(LMDVD::openReader(path));
    if (!dvd)
        return;
    // The dump parses the tables in this process: only once the child program read them.
    if (!LMDVDStructure::readInChild(path, nullptr))
        return;
    char volumeId[33] = {};
    if (DVDUDFVolumeInfo(dvd.get(), volumeId, sizeof volumeId, nullptr, 0) != 0)
        volumeId[0] = 0;
    qCInfo(lcCorvexa, "dvd %p %s", static_cast<void *>(dvd.get()), volumeId);

    std::unique_ptr<ifo_handle_t, IfoCloser> manager(ifoOpen(dvd.get(), 0));
    if (!manager || !manager->vmgi_mat || !manager->tt_srpt)
        return;
    const int titleSets
        = std::min<int>(manager->vmgi_mat->vmg_nr_of_title_sets, LMDVDStructure::maxTitleSets);
    const int region = manager->vmgi_mat->vmg_category >> 16 & 0xff;
    qCInfo(lcCorvexa, "title_sets %d Region 0x%02x", titleSets, ~region & 0xff);
    const tt_srpt_t &titles = *manager->tt_srpt;
    for (int i = 0; titles.title && i < titles.nr_of_srpts; ++i) {
        const title_info_t &title = titles.title[i];
        qCInfo(lcCorvexa, "title_set_nr %d %d %d angle:%d", int(title.title_set_nr),
            int(title.vts_ttn), int(title.nr_of_ptts), int(title.nr_of_angles));
    }

    for (int number = 1; number <= titleSets; ++number) {
        dvd_stat_t stat {};
        if (DVDFileStat(dvd.get(), number, DVD_READ_TITLE_VOBS, &stat) != 0) {
            qCInfo(lcCorvexa, "-----title_set %d error", number);
        } else {
            qCInfo(lcCorvexa, "-----title_set %d size %lld part %d", number,
                static_cast<long long>(stat.size / 1048576), stat.nr_parts);
        }
        std::unique_ptr<ifo_handle_t, IfoCloser> ifo(ifoOpen(dvd.get(), number));
        if (!ifo || !ifo->vts_pgcit || !ifo->vts_c_adt)
            return;
        dumpChains(number, *ifo->vts_pgcit);
        const c_adt_t &addresses = *ifo->vts_c_adt;
        const uint32_t entries
            = addresses.cell_adr_table ? LMDVD::cellAddressEntries(addresses.last_byte) : 0;
        for (uint32_t i = 0; i < entries; ++i) {
            const cell_adr_t &cell = addresses.cell_adr_table[i];
            qCInfo(lcCorvexa, "vob:%d cell:%d cell:%d %d", int(cell.vob_id), int(cell.cell_id),
                int(cell.start_sector), int(cell.last_sector));
        }
        std::unique_ptr<dvd_file_t, FileCloser> media(
            DVDOpenFile(dvd.get(), number, DVD_READ_TITLE_VOBS));
        qCInfo(lcCorvexa, "media %p blocks %ld", static_cast<void *>(media.get()),
            media ? long(DVDFileSize(media.get())) : 0L);
    }
}

void LMDVDIO::test()
{
    test(QDir::homePath() + QStringLiteral("/Movies/Velmora Test Disc.dvdmedia"));
}
