// corvexa-dvd-structure PATH: reads the information files of the DVD-Video disc, image or
// VIDEO_TS folder at PATH and writes their structure to standard output as LMDVDStructure's
// text. LMDVD runs it in a process of its own, since a damaged disc may crash it. Exit code
// 1 when PATH cannot be opened or the output not written, 2 for a bad command line.

#include "dvd/LMDVD.h"
#include "dvd/LMDVDStructure.h"

#include <QFile>

#include <dvdread/dvd_reader.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvexa-dvd-structure PATH\n");
        return 2;
    }
    dvd_reader_t *dvd = LMDVD::openReader(QFile::decodeName(argv[1]));
    if (!dvd) {
        std::fprintf(stderr, "corvexa-dvd-structure: cannot open %s\n", argv[1]);
        return 1;
    }
    const QByteArray text = LMDVDStructure::readInProcess(dvd).toText();
    DVDClose(dvd);
    const bool written
        = std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
