#pragma once

#include <archive/Value.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class VCMovie;

// The "movieAttributes" dictionary in which a clip and a page's music save the edits of
// their clip movie by property name, since clip movies are never archived. The first group
// of keys is read from and applied to the decoded movie, the second to the VCMovie; a key
// the object does not have yet is skipped both ways.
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

    // The dictionary read from the clip; nothing when the clip has no decoded movie (the
    // saved dictionary then stays). A null value leaves its key out.
    static std::optional<Platform::ValueMap> attributesOfMovie(
        const std::shared_ptr<VCMovie> &clip);
    // Applies the dictionary: first-group keys it holds to the movie, then every
    // second-group key to the clip (an absent number becomes 0, an absent object null).
    // Nothing without a dictionary or a decoded movie.
    static void applyToMovie(
        const std::optional<Platform::ValueMap> &attributes, const std::shared_ptr<VCMovie> &clip);

    // Why a dictionary from a project file cannot be applied: a known key with a value of
    // the wrong kind; empty when it can.
    static QString invalidReason(const Platform::ValueMap &attributes);
};
