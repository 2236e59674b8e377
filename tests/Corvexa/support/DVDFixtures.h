#pragma once

// DVD-Video discs for the tests, authored with dvdauthor from short ffmpeg streams into the
// build folder once and reused.

#include <dvd/LMDVD.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace DVDFixtures {

struct DiscKind
{
    const char *format; // "ntsc" / "pal"
    const char *aspect; // "4:3" / "16:9"
    const char *size;
    const char *rate;
    const char *language; // two-letter audio language
    const char *languageName;
};

inline constexpr DiscKind kNtsc43 { "ntsc", "4:3", "720x480", "30000/1001", "en", "English" };
inline constexpr DiscKind kPal169 { "pal", "16:9", "720x576", "25", "fr", "French" };

inline void PrintTo(const DiscKind &kind, std::ostream *out)
{
    *out << kind.format << ' ' << kind.aspect;
}

// A DVD program stream of the kind lasting seconds; part names a distinct file, since
// dvdauthor reuses one VOB for a file named twice.
QString fixtureStream(const DiscKind &kind, const char *part, const QString &seconds = "2");

// The VIDEO_TS folder's parent made by dvdauthor with titlesXml (the <pgc> elements of one
// title set's titles) under the build folder's fixtures as name; empty when it fails.
QString authoredDisc(const DiscKind &kind, const QString &name, const QString &titlesXml);

// A disc of several title sets under the fixtures as name: each entry is the inside of one
// <titles> element (its <video>, <audio> and <pgc> elements); the manager's format is kind's.
QString authoredTitleSets(const DiscKind &kind, const QString &name, const QStringList &titleSets);

// Title 1 one VOB with chapters at 0 and 1 s, title 2 two VOBs (chapters 0 and 1 s, then
// 0): three chapters over two VOB ids, each stream 2 s. A German subpicture stream.
QString twoTitleDisc(const DiscKind &kind);

// A copy of disc's VIDEO_TS files under copy (which is emptied first).
bool copyDisc(const QString &disc, const QString &copy);

// genisoimage's DVD-Video image of disc with the volume name; empty when it fails.
QString isoImage(const QString &disc, const QString &iso, const QString &volume);

// How a test reads a disc: its folder, or an image of it.
struct Opening
{
    const char *name;
    bool image;
};

inline constexpr Opening kOpenings[] = { { "Folder", false }, { "Image", true } };

inline void PrintTo(const Opening &opening, std::ostream *out)
{
    *out << opening.name;
}

// disc itself, or its image in the scratch folder with the volume name, as opening asks.
QString openingPath(const Opening &opening, const QString &disc, const QString &volume);

// twoTitleDisc() of PAL 16:9 opened from its folder or from its image named volume.
class OpenedPalDisc : public ::testing::TestWithParam<Opening>
{
protected:
    explicit OpenedPalDisc(QString volume)
        : m_volume(std::move(volume))
    {
    }
    void SetUp() override;

    QString m_volume; // of the image; a folder is named after itself
    QString m_folder; // the VIDEO_TS folder's parent, also when the image is read
    QString m_path;
    std::shared_ptr<LMDVD> m_dvd;
};

} // namespace DVDFixtures
