#pragma once

// Dumps a disc's structure to the log, line by line as libdvdread reads it: a tool for
// looking at discs the model reads wrongly.

#include <QString>

class LMDVDIO
{
public:
    // Logs the volume, the title table, and per title set its title VOBs, program chains,
    // cells and cell addresses. A disc or table that cannot be read ends the dump.
    static void test(const QString &path);
    // test() of the disc package the developers keep for this.
    static void test();
};
