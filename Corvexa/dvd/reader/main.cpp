// corvexa-dvd-structure PATH: reads the information files of the DVD-Video disc, image or
// VIDEO_TS folder at PATH and writes their structure to standard output as LMDVDStructure's
// text. LMDVD runs it in a process of its own, since a damaged disc may crash it; it bounds
// its own memory (LMDVDStructure::readerMemoryLimit). Exit code 1 when PATH cannot be
// opened or the output not written, 2 for a bad command line.
// corvexa-dvd-structure --dump PATH writes LMDVDIO's dump of the disc instead.

#include "dvd/LMDVD.h"
#include "dvd/LMDVDIO.h"
#include "dvd/LMDVDStructure.h"

#include <QFile>

#include <dvdread/dvd_reader.h>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// A data limit would refuse the address sanitizer its shadow memory: its allocator refuses
// the large allocations instead.
static_assert(LMDVDStructure::readerMemoryLimit == int64_t(256) << 20);
extern "C" const char *__asan_default_options()
{
    return "max_allocation_size_mb=256:allocator_may_return_null=1";
}
#endif

namespace {

void limitMemory()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlim_t bytes = rlim_t(LMDVDStructure::readerMemoryLimit);
    const rlimit limit { bytes, bytes };
    if (setrlimit(RLIMIT_DATA, &limit) != 0)
        std::perror("corvexa-dvd-structure: cannot limit its memory");
#endif
}

} // namespace

int main(int argc, char **argv)
{
    limitMemory();
    const bool dump = argc == 3 && std::strcmp(argv[1], LMDVDIO::dumpArgument) == 0;
    if (argc != 2 && !dump) {
        std::fprintf(stderr, "usage: corvexa-dvd-structure [--dump] PATH\n");
        return 2;
    }
    const char *path = argv[argc - 1];
    dvd_reader_t *dvd = LMDVD::openReader(QFile::decodeName(path));
    if (!dvd) {
        std::fprintf(stderr, "corvexa-dvd-structure: cannot open %s\n", path);
        return 1;
    }
    if (dump) {
        bool written = true;
        LMDVDIO::dumpInProcess(dvd, [&](const QString &line) {
            const QByteArray bytes = line.toUtf8() + '\n';
            written = written
                && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout)
                    == size_t(bytes.size());
        });
        DVDClose(dvd);
        return written && std::fflush(stdout) == 0 ? 0 : 1;
    }
    const QByteArray text = LMDVDStructure::readInProcess(dvd).toText();
    DVDClose(dvd);
    const bool written
        = std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
