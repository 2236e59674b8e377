#pragma once

// What a DVD-Video disc's information files say, as plain values: the manager's region and
// title-set count, and per title set its video attributes, language codes, VOB ranges and
// titles as sector runs.
//
// libdvdread trusts the tables it parses: damaged IFO files corrupt memory inside ifoOpen
// (double frees, heap overflows, null writes). So the tables are parsed only in a child
// program, corvexa-dvd-structure, which writes the structure to its standard output as
// text and may crash alone; readInChild runs it and checks every value it hands back. The
// text is a line per item, numbers in decimal:
//
//   manager REGION TITLESETS        (missing when the disc has no readable manager table;
//                                    TITLESETS as the table says, only 99 are read)
//   set NUMBER VIDEOFORMAT ASPECT   (then, for that title set:)
//   audio CODE...                   (two-letter language codes as 16-bit numbers)
//   subtitle CODE...
//   vob START COUNT                 (one per VOB, in VOB order)
//   title ID CHAPTERS MICROSECONDS PALETTE0 ... PALETTE15
//   run START COUNT VOB             (the runs of the title above)
//   end

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct dvd_reader_s;

class LMDVDStructure
{
public:
    // DVD-Video allows 99 title sets; a manager table naming more is damaged.
    static constexpr int maxTitleSets = 99;
    static constexpr int maxAudioStreams = 8;
    static constexpr int maxSubpictureStreams = 32;

    struct Run
    {
        int32_t start = 0; // sectors from the start of the title set's title VOBs
        int32_t count = 0;
        int32_t vob = 0; // VOB id, from 1
    };
    struct Title
    {
        int32_t id = 0; // position of the program chain in its table, from 1
        int32_t chapters = 0;
        int64_t duration = 0; // microseconds
        std::array<uint32_t, 16> palette {};
        std::vector<Run> runs;
    };
    struct TitleSet
    {
        int32_t number = 0; // from 1
        unsigned videoFormat = 0; // 0 NTSC, 1 PAL
        unsigned displayAspect = 0; // 0 4:3, 3 16:9
        std::vector<uint16_t> audioLanguages;
        std::vector<uint16_t> subtitleLanguages;
        std::vector<Run> vobs; // index = VOB id - 1; a VOB no cell covers has count 0
        std::vector<Title> titles;
    };

    bool hasManager = false;
    int32_t region = 0; // one bit per region code, set when the disc does not play there
    int namedTitleSetCount = 0; // as the manager table says, 0 to 65,535
    std::vector<TitleSet> titleSets; // those whose tables could be read, in order

    // The title sets there are: the manager's count, at most maxTitleSets.
    int titleSetCount() const;

    // Parses the tables in this process with ifoOpen. Only the child program calls it: a
    // damaged disc may crash the process that does.
    static LMDVDStructure readInProcess(dvd_reader_s *dvd);

    QByteArray toText() const;
    // The structure the text describes; none when it is incomplete, malformed or out of
    // the DVD's limits.
    static std::optional<LMDVDStructure> fromText(const QByteArray &text);

    // Runs the child program on path and returns what it read; none when it could not be
    // started, crashed, hung or wrote something unusable: a damaged disc. error then says
    // which (it is logged as well).
    static std::optional<LMDVDStructure> readInChild(const QString &path, QString *error);
    // The child program's standard output for those arguments (at most maxTextBytes), run
    // under the same timeout; none, logged and in *error, when it failed. path names the
    // disc in the message.
    static std::optional<QByteArray> readerOutput(
        const QStringList &arguments, const QString &path, QString *error);
    // The child program: beside the application's executable like the other helper
    // programs, else beside this library (the build tree).
    static QString readerProgram();
    static constexpr const char *readerProgramName = "corvexa-dvd-structure";
    // How long the child may take; reading a disc in a drive includes its spin-up.
    static constexpr int readTimeoutMs = 30000;
    // What the child may allocate: a table whose length field asks for gigabytes then
    // fails to load instead of being read into memory.
    static constexpr int64_t readerMemoryLimit = int64_t(256) << 20; // bytes
    // Text beyond this is not a DVD's structure.
    static constexpr qsizetype maxTextBytes = 16 * 1024 * 1024;
};
