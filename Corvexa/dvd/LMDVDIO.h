#pragma once

// Dumps a disc's structure to the log, line by line as libdvdread reads it: a tool for
// looking at discs the model reads wrongly.

#include <QString>

#include <functional>

struct dvd_reader_s;

class LMDVDIO
{
public:
    using LineSink = std::function<void(const QString &)>;

    // Logs the volume, the title table, and per title set its title VOBs, program chains,
    // cells and cell addresses. The tables are parsed by the child program
    // corvexa-dvd-structure (given dumpArgument), never in this process: a damaged disc
    // crashes the child alone and dumps nothing. A table that cannot be read ends the dump.
    static void test(const QString &path);
    // test() of the disc package the developers keep for this.
    static void test();

    // What the child program does: the dump of an open disc, a line at a time.
    static void dumpInProcess(dvd_reader_s *dvd, const LineSink &line);
    static constexpr const char *dumpArgument = "--dump";
};
