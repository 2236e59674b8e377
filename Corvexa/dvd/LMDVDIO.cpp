/*
 * Prints what libdvdread finds on a disc, from the volume name down to cells and cell addresses.
 * The path overload of test first checks that the disc opens, then has a child process produce the
 * text and logs the lines that come back. dumpInProcess does the actual walk: the manager's title
 * table first, then the title sets in number order. It hands finished lines to a sink, so the walk
 * does not depend on where they end up.
 */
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

void dumpChains(int titleSet, const pgcit_t &chains, const LMDVDIO::LineSink &line)
{
    // A null chain table gives no lines, and a chain without a pgc is passed over. The printed pgc
    // number is the zero-based table index, so it stays correct after such a gap.
    for (int i = 0; chains.pgci_srp && i < chains.nr_of_pgci_srp; ++i) {
        const pgc_t *pgc = chains.pgci_srp[i].pgc;
        if (!pgc)
            continue;
        line(QString::asprintf("+++++++title_set %d program:%d cell:%d pgc:%d", titleSet,
            int(pgc->nr_of_programs), int(pgc->nr_of_cells), i));
        for (int c = 0; pgc->cell_playback && pgc->cell_position && c < pgc->nr_of_cells; ++c) {
            const cell_playback_t &cell = pgc->cell_playback[c];
            const cell_position_t &position = pgc->cell_position[c];
            // DVD times are BCD, so printing the bytes in hex shows the decimal digits: minute
            // 0x45 comes out as 45.
            line(QString::asprintf("vob_id:%d cell_nr:%d sector:%d %d time:%02x:%02x",
                int(position.vob_id_nr), int(position.cell_nr), int(cell.first_sector),
                int(cell.last_sector), cell.playback_time.minute, cell.playback_time.second));
        }
        line(QString::asprintf("time:%02x:%02x:%02x", pgc->playback_time.hour,
            pgc->playback_time.minute, pgc->playback_time.second));
    }
}

} // namespace

void LMDVDIO::test(const QString &path)
{
    // This only probes that the disc opens. The temporary closes the reader at the end of the
    // condition, before the child is started on the same path.
    if (!std::unique_ptr<dvd_reader_t, ReaderCloser>(LMDVD::openReader(path)))
        return;
    // libdvdread may corrupt memory on damaged tables: the child program dumps them.
    const std::optional<QByteArray> text = LMDVDStructure::readerOutput(
        QStringList { QString::fromLatin1(dumpArgument), path }, path, nullptr);
    if (!text)
        return;
    for (const QByteArray &line : text->split('\n'))
        if (!line.isEmpty())
            qCInfo(lcCorvexa).noquote() << QString::fromUtf8(line);
}

void LMDVDIO::dumpInProcess(dvd_reader_s *reader, const LineSink &line)
{
    dvd_reader_t *dvd = reader;
    char volumeId[33] = {};
    if (DVDUDFVolumeInfo(dvd, volumeId, sizeof volumeId, nullptr, 0) != 0)
        volumeId[0] = 0;
    line(QString::asprintf("dvd %p %s", static_cast<void *>(dvd), volumeId));

    std::unique_ptr<ifo_handle_t, IfoCloser> manager(ifoOpen(dvd, 0));
    if (!manager || !manager->vmgi_mat || !manager->tt_srpt)
        return;
    const int titleSets
        = std::min<int>(manager->vmgi_mat->vmg_nr_of_title_sets, LMDVDStructure::maxTitleSets);
    // The region byte is bits 16 to 23 of the category, and a set bit bars a region. The line
    // below prints the complement, the allowed regions: 0x00fe0000 gives 0xfe here and 0x01 in the
    // dump.
    const int region = manager->vmgi_mat->vmg_category >> 16 & 0xff;
    line(QString::asprintf("title_sets %d Region 0x%02x", titleSets, ~region & 0xff));
    const tt_srpt_t &titles = *manager->tt_srpt;
    for (int i = 0; titles.title && i < titles.nr_of_srpts; ++i) {
        const title_info_t &title = titles.title[i];
        line(QString::asprintf("title_set_nr %d %d %d angle:%d", int(title.title_set_nr),
            int(title.vts_ttn), int(title.nr_of_ptts), int(title.nr_of_angles)));
    }

    for (int number = 1; number <= titleSets; ++number) {
        dvd_stat_t stat {};
        // A failed stat is reported but does not stop the walk; the tables of this title set are
        // still tried.
        if (DVDFileStat(dvd, number, DVD_READ_TITLE_VOBS, &stat) != 0) {
            line(QString::asprintf("-----title_set %d error", number));
        } else {
            line(QString::asprintf("-----title_set %d size %lld part %d", number,
                static_cast<long long>(stat.size / 1048576), stat.nr_parts));
        }
        std::unique_ptr<ifo_handle_t, IfoCloser> ifo(ifoOpen(dvd, number));
        if (!ifo || !ifo->vts_pgcit || !ifo->vts_c_adt)
            return;
        dumpChains(number, *ifo->vts_pgcit, line);
        const c_adt_t &addresses = *ifo->vts_c_adt;
        // Without a table the count is 0, so the loop below never touches the null pointer.
        const uint32_t entries
            = addresses.cell_adr_table ? LMDVD::cellAddressEntries(addresses.last_byte) : 0;
        for (uint32_t i = 0; i < entries; ++i) {
            const cell_adr_t &cell = addresses.cell_adr_table[i];
            line(QString::asprintf("vob:%d cell:%d cell:%d %d", int(cell.vob_id), int(cell.cell_id),
                int(cell.start_sector), int(cell.last_sector)));
        }
        // Closed at the end of each round, before the ifo declared above it; the reader itself
        // stays open for the caller.
        std::unique_ptr<dvd_file_t, FileCloser> media(
            DVDOpenFile(dvd, number, DVD_READ_TITLE_VOBS));
        line(QString::asprintf("media %p blocks %ld", static_cast<void *>(media.get()),
            media ? long(DVDFileSize(media.get())) : 0L));
    }
}

void LMDVDIO::test()
{
    test(QDir::homePath() + QStringLiteral("/Movies/Velmora Test Disc.dvdmedia"));
}
