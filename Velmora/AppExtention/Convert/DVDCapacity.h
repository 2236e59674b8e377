#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class DataResource;
class DVDResource;
class MediaData;

// The disc's playing lengths, the quality presets and the size estimate of a project, without
// any window: the main window's capacity bar and quality choice and the production run's
// space check all call these. Lengths are in seconds, rates in kbit/s, sizes in bytes unless
// named MB (10^6 bytes).
class DVDCapacity
{
public:
    // The range every estimate and every conversion keeps a rate to.
    static constexpr int64_t minimumKbits = 500;
    static constexpr int64_t maximumKbits = 8000;
    // The length a menu page gets when it has none of its own.
    static constexpr double defaultMenuSeconds = 15;

    // Bytes of a disc type: index 0 (D5) 4,700,000,000, any other (D9) 8,300,000,000.
    static int64_t discCapacity(int discTypeIndex);
    // The five presets in menu order: "Higher", "High", "Standard", "Smaller", "Lower", and
    // their rates 8000, 6000, 4000, 2000, 500.
    static QStringList menuItemTitles();
    static std::vector<int64_t> qualityValueArray();
    // The preset index of that rate; -1 when it is none of them.
    static int presetIndexOfRate(int64_t kbits);

    // The length the menu pages were given: the menuDuration of the first page whose length
    // is not its slideshow background's, when it is over 1 s; else 15 (also without such a
    // page).
    static double getCurrentDVDMenuDuration(const DVDResource &dvd);
    // Gives every page of dvd its menuDuration: the length of its slideshow background when
    // that sets it and lasts at least 1 s (else unchanged); with useBackMusicLength the
    // trimmed length of its music (15 without music); else 15 when shorter than 1 s. The
    // caller recomputes the estimate afterwards.
    static void b_updateDvdMenuDuration(const DVDResource &dvd);

    // One clip's playing length: the smaller of its section length and the sum of its kept
    // ranges (compared in single precision); a merged clip with chapters, the sum over them.
    static double totalMediaDataTime(const MediaData &media);
    // The length a clip adds to its title: a slideshow clip's imageDataDuration (which the
    // slideshow editor renews), any other clip's totalMediaDataTime.
    static double titleMediaDataTime(const MediaData &media);
    // The disc's playing length: every clip of every title of every list page (a slideshow
    // clip its imageDataDuration), and, unless the disc has no menus, every menu page's
    // menuDuration.
    static double p_dvdTotalVideoTime(const DataResource &data, const DVDResource &dvd);

    // kbits kept to minimumKbits..maximumKbits.
    static int64_t clampedKbits(int64_t kbits);
    // The size estimate of seconds of video at kbits (clamped): seconds x r / 1000 / 8 x
    // 1,048,576 x 1.024 x (1 + 0.08 x (8000 / r - 1)), in double precision, truncated; 0 for
    // no (or a negative) length.
    static int64_t bytesForSeconds(double seconds, int64_t kbits);
    // bytesForSeconds of the project's length at its dvdBitrate.
    static int64_t totalUsedSpace(const DataResource &data, const DVDResource &dvd);
    // The estimate against the disc type's capacity (1.0 is a full disc; may be larger).
    static float capacityValue(int64_t bytes, int discTypeIndex);
    // "Need Spend DVD Space: %.0f MB" of bytes / 1,000,000 rounded.
    static QString showString(int64_t bytes);

    // The custom size of a rate (clamped) over seconds: whole MB, rounded, as a float.
    static float p_dvdBitrateToSize(double seconds, int64_t kbits);
    // The approximate inverse: the rate of a size over seconds, clamped; minimumKbits,
    // without dividing, for a size or a length of 0 or less.
    static int64_t p_dvdSizeToBitrate(double seconds, float megabytes);
};
