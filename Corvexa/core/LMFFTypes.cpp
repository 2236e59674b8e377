/*
 * Supplies the conversions that the engine shares: media time and clocks, alignment, audio
 * layouts, the output-file record and codec names. Audio layouts travel as 64-bit masks; a layout
 * helper builds a temporary AVChannelLayout, takes the mask or channel count from it and releases
 * it. The output record goes to a dictionary and back under the same keys. Nothing here keeps
 * state between calls, so no call has to come before another.
 */
#include "core/LMFFTypes.h"

#include "core/CorvexaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/samplefmt.h>
}

#include <climits>
#include <cmath>
#include <ctime>

namespace {

constexpr int kTimeBase = 1000000; // microseconds, AV_TIME_BASE
static_assert(kTimeBase == AV_TIME_BASE);

// Written as a number because the header documents 3; the assertion stops the build if FFmpeg's
// value ever differs.
constexpr int kDefaultSampleFormat = 3;
static_assert(kDefaultSampleFormat == AV_SAMPLE_FMT_FLT);
constexpr int kDefaultSampleRate = 44100;

// The mask of a native-order layout; other orders have no mask to give.
int64_t maskOf(const AVChannelLayout &layout)
{
    // The mask shares a union with the custom order's map pointer, so it may be read as a layout
    // only after the order is checked.
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? int64_t(layout.u.mask) : 0;
}

} // namespace

extern "C" {

int lm_default_time_base(void)
{
    return kTimeBase;
}

double lm_ff_time_to_double(int64_t time)
{
    // Dividing as double keeps the fraction: 1500000 gives 1.5. AV_NOPTS_VALUE gets no special
    // treatment and comes out as a huge negative number.
    return double(time) / kTimeBase;
}

uint64_t lm_wall_absolute_time(void)
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The seconds are widened before the multiplication, so the product is computed in 64 bits: 3
    // s and 5 ns give 3000000005.
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

int64_t lm_wall_absolute_fftime(void)
{
    // The cast drops the part below a microsecond: 2500000999 ns gives 2500000.
    return int64_t(double(lm_wall_absolute_time()) / 1e9 * 1e6);
}

int lm_round_to_align(int alignment, double value)
{
    if (alignment <= 0)
        alignment = 1;
    // With alignment 16, 1080 is 67.5 units, which rounds to 68 and gives 1088; -24 is -1.5 units
    // and gives -32.
    const double rounded = std::round(value / alignment) * alignment;
    // NaN fails both range comparisons below and would reach the int cast, which is undefined for
    // it.
    if (std::isnan(rounded))
        return 0;
    // The largest multiples that fit, so clamping keeps the result aligned.
    if (rounded >= double(INT_MAX))
        return INT_MAX - INT_MAX % alignment;
    // The remainder of INT_MIN is zero or negative, so subtracting it moves towards zero:
    // alignment 10 gives -2147483640.
    if (rounded <= double(INT_MIN))
        return INT_MIN - INT_MIN % alignment;
    return int(rounded);
}

int lm_get_default_sample_fmt(void)
{
    return kDefaultSampleFormat;
}

int64_t lm_get_default_channel_layout(int channels)
{
    AVChannelLayout layout {};
    // For a count without a default, FFmpeg sets an unspecified order, which maskOf turns into 0.
    // Two channels give mask 3.
    av_channel_layout_default(&layout, channels);
    const int64_t mask = maskOf(layout);
    av_channel_layout_uninit(&layout);
    return mask;
}

int lm_get_channel_layout_nb_channels(int64_t channel_layout)
{
    AVChannelLayout layout {};
    // FFmpeg rejects an empty mask with an error, which becomes 0 channels; mask 3 has two bits
    // set and gives 2.
    if (av_channel_layout_from_mask(&layout, uint64_t(channel_layout)) < 0)
        return 0;
    const int channels = layout.nb_channels;
    av_channel_layout_uninit(&layout);
    return channels;
}

LMFFAudioFormat lm_get_default_audio_format(void)
{
    return { kDefaultSampleFormat, lm_get_default_channel_layout(2), kDefaultSampleRate };
}

bool isFFAudioFormatEqual(LMFFAudioFormat a, LMFFAudioFormat b)
{
    // Masks are compared, not channel counts, so two layouts with equally many channels but
    // different speakers are unequal.
    return a.sample_fmt == b.sample_fmt && a.channel_layout == b.channel_layout
        && a.sample_rate == b.sample_rate;
}

LMFFMovieFileOutputFormat lm_get_default_movie_file_ouput_format(void)
{
    return {};
}

void movieFileOutputFormatToDefaults(LMFFMovieFileOutputFormat *format)
{
    if (format)
        *format = LMFFMovieFileOutputFormat {};
}

void lm_ff_dump_av_dict(const AVDictionary *dict)
{
    const AVDictionaryEntry *entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // continues the walk after it.
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qCDebug(lcCorvexa, ":%s:%s:", entry->key, entry->value);
}

} // extern "C"

int64_t lm_get_channel_layout_by_name(const QString &name)
{
    AVChannelLayout layout {};
    // The UTF-8 temporary lives until the call returns, which is long enough because the layout is
    // parsed within it. "stereo" gives 3.
    if (av_channel_layout_from_string(&layout, name.toUtf8().constData()) < 0)
        return 0;
    const int64_t mask = maskOf(layout);
    av_channel_layout_uninit(&layout);
    return mask;
}

Platform::ValueMap lm_movie_file_ouput_format_to_dict(const LMFFMovieFileOutputFormat &format)
{
    // These keys must stay the same as those in lm_movie_file_ouput_format_from_dict, or a field
    // is lost on the way back.
    return {
        { QStringLiteral("width"), format.width },
        { QStringLiteral("height"), format.height },
        { QStringLiteral("video_codec"), format.video_codec },
        { QStringLiteral("video_bitrate"), format.video_bitrate },
        { QStringLiteral("framerate"), format.framerate },
        { QStringLiteral("frameTime"), format.frameTime },
        { QStringLiteral("aspect"), double(format.aspect) },
        { QStringLiteral("channel_layout"), format.channel_layout },
        { QStringLiteral("sample_rate"), format.sample_rate },
        { QStringLiteral("audio_codec"), format.audio_codec },
        { QStringLiteral("audio_bitrate"), format.audio_bitrate },
    };
}

LMFFMovieFileOutputFormat lm_movie_file_ouput_format_from_dict(const Platform::ValueMap &dict)
{
    // A missing key reads as a null value, whose number is 0.
    const auto value = [&dict](const char *key) {
        const auto it = dict.find(QString::fromLatin1(key));
        return it == dict.end() ? Platform::Value() : it->second;
    };
    const auto int32 = [&value](const char *key) { return int32_t(value(key).toInt64()); };
    // Every field is overwritten below, so the record's own defaults do not survive. frameStart
    // divides by framerate and firstFrameFrom by frameTime, so both need a nonzero value before
    // those are called.
    LMFFMovieFileOutputFormat format;
    format.width = int32("width");
    format.height = int32("height");
    format.video_codec = int32("video_codec");
    format.video_bitrate = int32("video_bitrate");
    format.framerate = int32("framerate");
    format.frameTime = int32("frameTime");
    format.aspect = float(value("aspect").toDouble());
    format.channel_layout = value("channel_layout").toInt64();
    format.sample_rate = int32("sample_rate");
    format.audio_codec = int32("audio_codec");
    format.audio_bitrate = int32("audio_bitrate");
    return format;
}

int lm_get_codec_id_by_name(const QString &name)
{
    // Names older front ends stored, mapped to the decoders that read them.
    static const struct
    {
        // Compared with the lowercased name, so entries here must be lowercase.
        const char *given;
        const char *decoder;
    } aliases[] = {
        { "mpeg1", "mpeg1video" },
        { "mpeg2", "mpeg2video" },
        { "animation", "qtrle" },
        { "ac-3", "ac3" },
        { "wma1", "wmav1" },
        { "wma2", "wmav2" },
        { "ffv", "ffv1" },
    };
    QByteArray lookup = name.toLower().toUtf8();
    for (const auto &alias : aliases) {
        if (lookup == alias.given) {
            // One replacement only; the result is not looked up among the aliases again. "MPEG2"
            // becomes "mpeg2", then "mpeg2video".
            lookup = alias.decoder;
            break;
        }
    }
    // Several decoders can share one codec id, so lm_get_codec_name_by_id may give back a
    // different name from the one looked up here.
    const AVCodec *codec = avcodec_find_decoder_by_name(lookup.constData());
    return codec ? int(codec->id) : 0;
}

QString lm_get_codec_name_by_id(int codec_id)
{
    // 0 is AV_CODEC_ID_NONE, the value the lookup above returns for an unknown name.
    if (codec_id <= 0)
        return {};
    const AVCodec *codec = avcodec_find_decoder(AVCodecID(codec_id));
    return codec ? QString::fromUtf8(codec->name) : QString();
}
