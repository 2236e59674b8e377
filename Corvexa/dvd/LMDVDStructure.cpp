/*
 * Reads a disc's title sets, VOB ranges and titles, and carries them between processes as plain
 * text. readInProcess walks the libdvdread tables directly, and toText writes the result as lines
 * of a word followed by numbers. On the other side, readInChild runs the reader program through
 * readerOutput, which bounds its time and output, and hands the text to fromText. The parser
 * accepts the text only when its lines come in order, its values are in range and it closes with
 * an end line, so toText and StructureParser must be changed together.
 */
#include "dvd/LMDVDStructure.h"
#include "dvd/LMDVD.h"

#include "core/CorvexaLog.h"
#include "helpers/MovieHelperTask.h"

#include <process/ChildProcess.h>
#include <threads/ThreadName.h>

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace {

using Run = LMDVDStructure::Run;

struct IfoCloser
{
    void operator()(ifo_handle_t *ifo) const { ifoClose(ifo); }
};
using IfoHolder = std::unique_ptr<ifo_handle_t, IfoCloser>;

// Two decimal digits in one byte: 0x59 gives 59. Nibbles above 9 are not rejected, so a damaged
// byte can give up to 165.
int bcd(uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0f);
}

// Playback time of a program chain; the two high bits of frame_u give the frame rate
// (1: 25 fps, 3: 29.97 fps), the rest the frames in BCD.
int64_t microsecondsOf(const dvd_time_t &time)
{
    const int64_t seconds = bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second);
    // The mask removes the rate bits before decoding. For 0x52 the rate is 1 and the rest is 0x12,
    // so 12 frames at 25 fps, or 480,000 microseconds.
    const int frames = bcd(time.frame_u & 0x3f);
    int64_t framePart = 0;
    switch (time.frame_u >> 6) {
    case 1:
        framePart = int64_t(frames) * 1000000 / 25;
        break;
    case 3:
        // One frame lasts 1,001,000 / 30 microseconds; 15 frames give 500,500.
        framePart = int64_t(frames) * 1001000 / 30;
        break;
    // For other rate values the frames are dropped and the whole seconds are kept.
    default:
        break;
    }
    return seconds * 1000000 + framePart;
}

// One range per VOB of the cell address table, widened over every cell of that VOB.
// A corrupt table can name VOB 0 or one past the count: such cells are skipped.
std::vector<Run> vobRanges(const c_adt_t &table)
{
    std::vector<Run> ranges;
    // The start INT32_MAX lets the first cell win the minimum below, and count 0 marks a VOB that
    // no cell has covered yet.
    for (uint16_t vob = 1; vob <= table.nr_of_vobs; ++vob)
        ranges.push_back({ INT32_MAX, 0, vob });
    // The empty ranges are still returned, because their number is what title cells are checked
    // against.
    if (!table.cell_adr_table)
        return ranges;
    const uint32_t entries = LMDVD::cellAddressEntries(table.last_byte);
    for (uint32_t i = 0; i < entries; ++i) {
        const cell_adr_t &cell = table.cell_adr_table[i];
        if (!LMDVD::validVob(cell.vob_id, ranges.size()) || cell.last_sector < cell.start_sector)
            continue;
        Run &range = ranges[cell.vob_id - 1];
        const int64_t start = std::min<int64_t>(range.start, cell.start_sector);
        // An untouched range has no real end, so its INT32_MAX start must not enter the maximum.
        // Cells 500 to 599 and then 200 to 299 give 500+100, then 200+400, with the gap between
        // them included.
        const int64_t previousEnd = range.count == 0 ? 0 : int64_t(range.start) + range.count;
        const int64_t end = std::max<int64_t>(previousEnd, int64_t(cell.last_sector) + 1);
        range.start = int32_t(start);
        range.count = int32_t(end - start);
    }
    return ranges;
}

// The chain's cells merged into contiguous runs of one VOB, in playback order.
std::vector<Run> titleRuns(const pgc_t &pgc, size_t vobCount)
{
    std::vector<Run> runs;
    // Both tables are indexed by the same cell number, so neither is usable without the other.
    if (!pgc.cell_playback || !pgc.cell_position)
        return runs;
    for (int i = 0; i < pgc.nr_of_cells; ++i) {
        const cell_playback_t &cell = pgc.cell_playback[i];
        const uint32_t vobId = pgc.cell_position[i].vob_id_nr;
        if (!LMDVD::validVob(vobId, vobCount) || cell.last_sector < cell.first_sector)
            continue;
        const int64_t count = int64_t(cell.last_sector) - cell.first_sector + 1;
        // A cell joins the last run only if it has the same VOB and starts right where that run
        // ends. Cells 0 to 99 and 100 to 149 of VOB 1 become 0+150; if the second belonged to VOB
        // 2, it would start a run of its own.
        if (!runs.empty() && runs.back().vob == int32_t(vobId)
            && int64_t(runs.back().start) + runs.back().count == cell.first_sector) {
            runs.back().count = int32_t(runs.back().count + count);
            continue;
        }
        runs.push_back({ int32_t(cell.first_sector), int32_t(count), int32_t(vobId) });
    }
    return runs;
}

// Single spaces and no trailing one, as in "vob 200 400": the parser splits on each space and
// refuses the empty word that a double space would leave.
void appendLine(QByteArray &text, const char *word, const std::vector<int64_t> &numbers)
{
    text += word;
    for (const int64_t number : numbers) {
        text += ' ';
        text += QByteArray::number(qlonglong(number));
    }
    text += '\n';
}

// Reads the text line by line, checking each value against the DVD's limits.
class StructureParser
{
public:
    // Good for one text: the stage, the end mark and the structure are not reset between calls.
    std::optional<LMDVDStructure> parse(const QByteArray &text);

private:
    // Handles one line whose numbers are already in m_numbers; false rejects the whole text.
    bool line(const QByteArray &word);
    bool numbers(size_t count) const { return m_numbers.size() == count; }
    // Does not check index, so callers test numbers() first and rely on || stopping there.
    bool within(size_t index, int64_t low, int64_t high) const
    {
        return m_numbers[index] >= low && m_numbers[index] <= high;
    }
    // True for an empty list, which lets an audio or subtitle line without codes pass.
    bool allWithin(int64_t low, int64_t high) const
    {
        return std::all_of(m_numbers.begin(), m_numbers.end(),
            [low, high](int64_t n) { return n >= low && n <= high; });
    }

    // Where the parser is within a title set: its lines come in this order.
    enum class Stage { None, Set, Audio, Subtitle, Vobs, Titles };
    // The language codes of an audio or subtitle line, which follows the line of stage
    // after: at most most codes of 16 bits.
    bool languages(Stage after, Stage next, int most, std::vector<uint16_t> *codes);

    LMDVDStructure m_structure;
    // The numbers of the current line, cleared before the next one is read.
    std::vector<int64_t> m_numbers;
    Stage m_stage = Stage::None;
    // Set by the end line, after which only empty lines are accepted.
    bool m_ended = false;
};

std::optional<LMDVDStructure> StructureParser::parse(const QByteArray &text)
{
    if (text.size() > LMDVDStructure::maxTextBytes)
        return std::nullopt;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        if (m_ended)
            return std::nullopt;
        QList<QByteArray> words = line.split(' ');
        const QByteArray word = words.takeFirst();
        m_numbers.clear();
        for (const QByteArray &number : words) {
            bool ok = false;
            m_numbers.push_back(number.toLongLong(&ok));
            if (!ok)
                return std::nullopt;
        }
        if (!this->line(word))
            return std::nullopt;
    }
    // Text that was cut off has no end line, so it is refused instead of passing for a disc with
    // fewer titles.
    if (!m_ended)
        return std::nullopt;
    return std::move(m_structure);
}

bool StructureParser::languages(Stage after, Stage next, int most, std::vector<uint16_t> *codes)
{
    // The stage test enforces that audio follows set and subtitle follows audio; codes is null
    // while there is no title set.
    if (m_stage != after || !codes || m_numbers.size() > size_t(most) || !allWithin(0, UINT16_MAX))
        return false;
    codes->assign(m_numbers.begin(), m_numbers.end());
    m_stage = next;
    return true;
}

bool StructureParser::line(const QByteArray &word)
{
    LMDVDStructure &s = m_structure;
    // Points into the vector, so it must not be used after the push_back of a new title set.
    LMDVDStructure::TitleSet *set = s.titleSets.empty() ? nullptr : &s.titleSets.back();
    if (word == "manager") {
        if (s.hasManager || !numbers(2) || !within(0, 0, 255) || !within(1, 0, UINT16_MAX))
            return false;
        s.hasManager = true;
        s.region = int32_t(m_numbers[0]);
        s.namedTitleSetCount = int(m_numbers[1]);
        return true;
    }
    if (word == "set") {
        // Numbers must rise but may leave gaps, since readInProcess skips title sets it cannot
        // open: 1 then 3 is accepted, 3 then 2 is not.
        const int32_t previous = set ? set->number : 0;
        if (!s.hasManager || !numbers(3) || !within(0, previous + 1, s.titleSetCount())
            || !within(1, 0, 3) || !within(2, 0, 3))
            return false;
        LMDVDStructure::TitleSet added;
        added.number = int32_t(m_numbers[0]);
        added.videoFormat = unsigned(m_numbers[1]);
        added.displayAspect = unsigned(m_numbers[2]);
        s.titleSets.push_back(std::move(added));
        m_stage = Stage::Set;
        return true;
    }
    if (word == "audio")
        return languages(Stage::Set, Stage::Audio, LMDVDStructure::maxAudioStreams,
            set ? &set->audioLanguages : nullptr);
    if (word == "subtitle")
        return languages(Stage::Audio, Stage::Subtitle, LMDVDStructure::maxSubpictureStreams,
            set ? &set->subtitleLanguages : nullptr);
    if (word == "vob") {
        // VOB ids are 16-bit; a VOB no cell covers keeps the start INT32_MAX.
        if ((m_stage != Stage::Subtitle && m_stage != Stage::Vobs) || !numbers(2)
            || !allWithin(0, INT32_MAX) || set->vobs.size() >= UINT16_MAX
            || (m_numbers[1] > 0 && m_numbers[0] + m_numbers[1] > INT32_MAX))
            return false;
        // The line carries no VOB id; it follows from the position, so the third vob line becomes
        // VOB 3.
        set->vobs.push_back(
            { int32_t(m_numbers[0]), int32_t(m_numbers[1]), int32_t(set->vobs.size() + 1) });
        m_stage = Stage::Vobs;
        return true;
    }
    if (word == "title") {
        const int32_t previous = set && !set->titles.empty() ? set->titles.back().id : 0;
        // This compares the order of the enum values. A title may come straight after the subtitle
        // line, as a title set can have no VOBs. The 19 numbers are id, chapters, duration and 16
        // palette entries.
        if (m_stage < Stage::Subtitle || !numbers(3 + 16) || !within(0, previous + 1, UINT16_MAX)
            || !within(1, 0, UINT8_MAX) || !within(2, 0, INT64_MAX))
            return false;
        LMDVDStructure::Title title;
        title.id = int32_t(m_numbers[0]);
        title.chapters = int32_t(m_numbers[1]);
        title.duration = m_numbers[2];
        for (size_t entry = 0; entry < title.palette.size(); ++entry) {
            if (!within(3 + entry, 0, UINT32_MAX))
                return false;
            title.palette[entry] = uint32_t(m_numbers[3 + entry]);
        }
        set->titles.push_back(std::move(title));
        m_stage = Stage::Titles;
        return true;
    }
    if (word == "run") {
        // A program chain has at most 255 cells, so at most as many runs.
        if (m_stage != Stage::Titles || !numbers(3) || !within(0, 0, INT32_MAX)
            || !within(1, 1, INT32_MAX - m_numbers[0]) || !within(2, 1, int64_t(set->vobs.size()))
            || set->titles.back().runs.size() >= UINT8_MAX)
            return false;
        set->titles.back().runs.push_back(
            { int32_t(m_numbers[0]), int32_t(m_numbers[1]), int32_t(m_numbers[2]) });
        return true;
    }
    if (word == "end") {
        m_ended = numbers(0);
        return m_ended;
    }
    return false;
}

} // namespace

int LMDVDStructure::titleSetCount() const
{
    // namedTitleSetCount keeps the number the disc states; loops and range checks use this limited
    // one.
    return std::min(namedTitleSetCount, maxTitleSets);
}

LMDVDStructure LMDVDStructure::readInProcess(dvd_reader_s *dvd)
{
    LMDVDStructure structure;
    {
        IfoHolder manager(ifoOpen(dvd, 0));
        // The result then has hasManager false and no title sets, which toText writes as a lone
        // end line.
        if (!manager || !manager->vmgi_mat)
            return structure;
        structure.hasManager = true;
        structure.namedTitleSetCount = manager->vmgi_mat->vmg_nr_of_title_sets;
        structure.region = manager->vmgi_mat->vmg_category >> 16 & 0xff;
    }
    for (int number = 1; number <= structure.titleSetCount(); ++number) {
        IfoHolder ifo(ifoOpen(dvd, number));
        // One unreadable title set is left out and the others are still read; number keeps its
        // place on the disc.
        if (!ifo || !ifo->vtsi_mat || !ifo->vts_pgcit || !ifo->vts_c_adt)
            continue;
        TitleSet titleSet;
        titleSet.number = number;
        const vtsi_mat_t &mat = *ifo->vtsi_mat;
        titleSet.videoFormat = mat.vts_video_attr.video_format;
        titleSet.displayAspect = mat.vts_video_attr.display_aspect_ratio;
        const int audioCount = std::min<int>(mat.nr_of_vts_audio_streams, maxAudioStreams);
        for (int i = 0; i < audioCount; ++i)
            titleSet.audioLanguages.push_back(mat.vts_audio_attr[i].lang_code);
        const int subpictureCount = std::min<int>(mat.nr_of_vts_subp_streams, maxSubpictureStreams);
        for (int i = 0; i < subpictureCount; ++i)
            titleSet.subtitleLanguages.push_back(mat.vts_subp_attr[i].lang_code);
        // Must come before the titles: titleRuns checks the cells' VOB ids against the size of
        // this list.
        titleSet.vobs = vobRanges(*ifo->vts_c_adt);

        const pgcit_t &chains = *ifo->vts_pgcit;
        for (int i = 0; chains.pgci_srp && i < chains.nr_of_pgci_srp; ++i) {
            const pgc_t *pgc = chains.pgci_srp[i].pgc;
            if (!pgc || !pgc->cell_playback || pgc->nr_of_cells == 0)
                continue;
            Title title;
            // Counted from the chain's place in the table, so ids have gaps where chains are
            // skipped: with chain 2 empty, the titles are 1 and 3.
            title.id = i + 1;
            title.runs = titleRuns(*pgc, titleSet.vobs.size());
            title.chapters = pgc->nr_of_programs;
            title.duration = microsecondsOf(pgc->playback_time);
            // Element by element: pgc_t is packed, so no reference to its array is taken.
            for (size_t entry = 0; entry < title.palette.size(); ++entry)
                title.palette[entry] = pgc->palette[entry];
            titleSet.titles.push_back(std::move(title));
        }
        structure.titleSets.push_back(std::move(titleSet));
    }
    return structure;
}

QByteArray LMDVDStructure::toText() const
{
    QByteArray text;
    if (hasManager)
        appendLine(text, "manager", { region, namedTitleSetCount });
    for (const TitleSet &set : titleSets) {
        appendLine(text, "set", { set.number, set.videoFormat, set.displayAspect });
        // The audio and subtitle lines are written even when empty, because the parser only
        // reaches the vob and title lines through them.
        appendLine(text, "audio",
            std::vector<int64_t>(set.audioLanguages.begin(), set.audioLanguages.end()));
        appendLine(text, "subtitle",
            std::vector<int64_t>(set.subtitleLanguages.begin(), set.subtitleLanguages.end()));
        for (const Run &vob : set.vobs)
            appendLine(text, "vob", { vob.start, vob.count });
        for (const Title &title : set.titles) {
            std::vector<int64_t> numbers { title.id, title.chapters, title.duration };
            numbers.insert(numbers.end(), title.palette.begin(), title.palette.end());
            appendLine(text, "title", numbers);
            for (const Run &run : title.runs)
                appendLine(text, "run", { run.start, run.count, run.vob });
        }
    }
    appendLine(text, "end", {});
    return text;
}

std::optional<LMDVDStructure> LMDVDStructure::fromText(const QByteArray &text)
{
    return StructureParser().parse(text);
}

QString LMDVDStructure::readerProgram()
{
    const QString beside = MovieHelperTask::helperPath(QLatin1String(readerProgramName));
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Static, so that its address lies in the loaded image holding this code; dladdr can then name
    // that image's file. A stack variable would belong to no image.
    static const char anchor = 0;
    Dl_info library {};
    // Falls back to the first path, so the caller still has a program name to try and to report.
    if (dladdr(&anchor, &library) == 0 || !library.dli_fname)
        return beside;
    return QFileInfo(QFile::decodeName(library.dli_fname)).absolutePath() + QLatin1Char('/')
        + QLatin1String(readerProgramName);
}

std::optional<QByteArray> LMDVDStructure::readerOutput(
    const QStringList &arguments, const QString &path, QString *error)
{
    // Logs the message, fills error if the caller wants it, and gives the empty result to return.
    const auto fail = [&](const QString &reason) -> std::optional<QByteArray> {
        const QString message = QStringLiteral("%1: %2").arg(path, reason);
        qCWarning(lcCorvexa).noquote() << message;
        if (error)
            *error = message;
        return std::nullopt;
    };

    using Platform::ChildProcess;
    ChildProcess::Launch launch;
    launch.program = readerProgram();
    launch.arguments = arguments;
    launch.standardOutput = ChildProcess::Output::Lines;
    launch.standardError = ChildProcess::Output::Log;
    QString notStarted;
    const std::unique_ptr<ChildProcess> reader = ChildProcess::start(launch, &notStarted);
    if (!reader)
        return fail(QStringLiteral("cannot read the disc structure: %1").arg(notStarted));
    // A reader caught in a loop on a damaged table is stopped after the timeout.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The thread captures locals by reference, so it has to be joined before this function
    // returns.
    std::thread watchdog([&] {
        Platform::nameThisThread(QStringLiteral("dvd-watchdog"));
        std::unique_lock lock(mutex);
        // The predicate covers a child that finishes before the wait begins: done is already true
        // and no notification is needed. A false result means the time ran out.
        if (!finished.wait_for(
                lock, std::chrono::milliseconds(readTimeoutMs), [&] { return done; }))
            reader->terminate();
    });
    QByteArray text;
    bool tooLong = false;
    const ChildProcess::Exit exit = reader->waitForExit([&](const QByteArray &line) {
        // The >= leaves room for the newline, so the kept text does not exceed the limit that the
        // parser checks again. Once it is too long, the child still runs to its exit and the
        // result is refused below.
        if (text.size() + line.size() >= maxTextBytes) {
            tooLong = true;
            return;
        }
        text += line;
        text += '\n';
    });
    {
        // Set under the mutex, so the watchdog cannot miss the change between testing done and
        // going to sleep.
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    // Tested before the general failure, so a stopped child is reported as a timeout and not as a
    // plain failed exit.
    if (exit.terminated)
        return fail(QStringLiteral("damaged disc: reading its structure took over %1 s")
                        .arg(readTimeoutMs / 1000));
    if (!exit.succeeded()) {
        qCInfo(lcCorvexa).noquote()
            << launch.program << "wrote:" << QString::fromLocal8Bit(exit.log).trimmed();
        return fail(QStringLiteral("damaged disc: its structure could not be read (%1)")
                        .arg(exit.description()));
    }
    // The shift turns bytes into whole MiB.
    if (tooLong)
        return fail(QStringLiteral("damaged disc: its structure is longer than %1 MiB")
                        .arg(maxTextBytes >> 20));
    return text;
}

std::optional<LMDVDStructure> LMDVDStructure::readInChild(const QString &path, QString *error)
{
    // The path is the only argument here, without the dump argument that LMDVDIO passes.
    // readerOutput has already logged and filled error when it fails.
    const std::optional<QByteArray> text = readerOutput(QStringList { path }, path, error);
    if (!text)
        return std::nullopt;
    std::optional<LMDVDStructure> structure = fromText(*text);
    // The child can exit successfully and still deliver text that breaks the parser's rules, so
    // this failure needs its own message.
    if (!structure) {
        const QString message = QStringLiteral("%1: %2").arg(path,
            QStringLiteral("damaged disc: its structure is incomplete or out of the DVD's limits"));
        qCWarning(lcCorvexa).noquote() << message;
        if (error)
            *error = message;
    }
    return structure;
}
