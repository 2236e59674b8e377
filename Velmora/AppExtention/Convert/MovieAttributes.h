#pragma once

#include <archive/Value.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DVDFileSource;
class VCMovie;

// The "movieAttributes" dictionary in which a clip and a page's music save the edits of
// their clip movie by property name, since clip movies are never archived. The first group
// of keys is read from and applied to the decoded movie, the second to the VCMovie; a key
// the object does not have is skipped both ways, and a key the dictionary lacks (an older
// project) leaves the fresh clip's value. A third group keeps the clip's other edits: its
// blur regions and its subtitle file, whose copy the package keeps like any source's, with
// the look its text is drawn in.
class MovieAttributes
{
public:
    // "hflip", "vflip", "rotate", "saturation", "brightness", "contrast", "hue",
    // "effectName", "zoomType", "cropRectString", "outputVideoSizeString", "volume".
    static const QStringList &movieAttributesKeys();
    // "trimStart", "trimStop", "fadeIn", "fadeOut", "trimArray", "enableWatermark",
    // "watermarkType", "watermarkText", "watermarkTextFont", "watermarkTextColor",
    // "watermarkImage", "watermarkRectString", "watermarkTextSizeString", "watermarkOpacity".
    static const QStringList &vcmovieAttributesKeys();

    // "mosaicArray" (the MosaicItem list; absent when empty), "subtitleFileSource" (a
    // DVDFileSource of the subtitle file; absent without one), "subtitleEncoding" (absent
    // without a subtitle file), and the decoded movie's subtitle look: "subtitleColor" (a
    // colour), "subtitleFont" (a font), "subtitlePosition" (number, 0 to 1), each absent
    // while the movie draws the default.
    static const QStringList &clipAttributesKeys();

    // The dictionary read from the clip; nothing when the clip has no decoded movie (the
    // saved dictionary then stays). A null value leaves its key out. The subtitle file keeps
    // the source of the previous dictionary while its path is the same, so that its copy
    // name, made once from the path chosen, never changes; a source whose file was missing
    // at the open (an empty path) is kept while the clip has no other subtitle file.
    static std::optional<Platform::ValueMap> attributesOfMovie(const std::shared_ptr<VCMovie> &clip,
        const std::optional<Platform::ValueMap> &previous = std::nullopt);
    // Applies the dictionary's keys in order: to the movie, to the clip, then the blur
    // regions, the encoding, the subtitle look and the subtitle file (opened in the movie);
    // then hands the watermark to the movie. Nothing without a dictionary or a decoded movie.
    static void applyToMovie(
        const std::optional<Platform::ValueMap> &attributes, const std::shared_ptr<VCMovie> &clip);
    // The subtitle file's source in a dictionary; null when it has none.
    static std::shared_ptr<DVDFileSource> subtitleSource(
        const std::optional<Platform::ValueMap> &attributes);

    // Why a dictionary from a project file cannot be applied: a known key with a value of
    // the wrong kind; empty when it can.
    static QString invalidReason(const Platform::ValueMap &attributes);
};
