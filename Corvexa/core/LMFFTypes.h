#pragma once

// The media engine's shared vocabulary: media time, the audio, video and output-file format
// records, and the lm_* functions the engine and the application call by name.
//
// Media time everywhere is a signed 64-bit count of microseconds (lm_default_time_base()
// ticks per second, FFmpeg's AV_TIME_BASE). AV_NOPTS_VALUE may appear inside the engine;
// calls that hand times out say what they return instead.
//
// Codec ids, sample formats and channel-layout masks are FFmpeg 5.1's own values.

#include <archive/Value.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

struct AVDictionary;

// Decoded or resampled audio.
struct LMFFAudioFormat
{
    int32_t sample_fmt = 0; // AVSampleFormat; 3 is packed 32-bit float
    int64_t channel_layout = 0; // channel-layout mask; 3 is stereo
    int32_t sample_rate = 0; // Hz, per channel
};

// A picture format.
struct LMFFVideoFormat
{
    int32_t pix_fmt
        = 0; // stored pixel-format number (LMPixelFormat.h), mapped at the FFmpeg boundary
    int32_t width = 0; // pixels
    int32_t height = 0; // pixels

    friend bool operator==(const LMFFVideoFormat &, const LMFFVideoFormat &) = default;
};

// What the file writer encodes. A default-constructed record holds the defaults.
struct LMFFMovieFileOutputFormat
{
    int32_t width = 0; // pixels
    int32_t height = 0; // pixels
    int32_t video_codec = 0; // AVCodecID; 0 lets the writer choose
    int32_t video_bitrate = 20000000; // bits per second
    int32_t framerate = 0; // time-base denominator: a frame lasts frameTime/framerate seconds
    int32_t frameTime = 1; // time-base numerator (29.97 fps is framerate 30000, frameTime 1001)
    float aspect = 0.0f; // display aspect (width over height as shown); 0 means square pixels
    int64_t channel_layout = 3; // channel-layout mask; stereo
    int32_t sample_rate = 44100; // Hz
    int32_t audio_codec = 0; // AVCodecID; 0 is the container's default
    int32_t audio_bitrate = 192000; // bits per second

    // Output frame n starts at frameStart(n), microseconds (rounded down); the first frame
    // that starts at or after a time.
    int64_t frameStart(int64_t n) const { return n * frameTime * 1000000 / framerate; }
    int64_t firstFrameFrom(int64_t time) const
    {
        const int64_t unit = int64_t(frameTime) * 1000000;
        return (time * framerate + unit - 1) / unit;
    }
};

extern "C" {

// 1000000: media-time ticks per second.
int lm_default_time_base(void);
// Media time (microseconds) to seconds.
double lm_ff_time_to_double(int64_t time);

// CLOCK_MONOTONIC in nanoseconds.
uint64_t lm_wall_absolute_time(void);
// The same clock in microseconds.
int64_t lm_wall_absolute_fftime(void);

// value rounded to the nearest multiple of alignment, halves away from zero; an alignment
// of 0 or less counts as 1. Results beyond the int range are clamped; NaN gives 0.
int lm_round_to_align(int alignment, double value);

// 3, AV_SAMPLE_FMT_FLT.
int lm_get_default_sample_fmt(void);
// FFmpeg's default layout mask for that many channels; 0 when it has none.
int64_t lm_get_default_channel_layout(int channels);
// The number of channels in a layout mask; 0 for the empty mask.
int lm_get_channel_layout_nb_channels(int64_t channel_layout);

// {packed float, stereo, 44100}: what movies deliver and every resampler produces.
LMFFAudioFormat lm_get_default_audio_format(void);
bool isFFAudioFormatEqual(LMFFAudioFormat a, LMFFAudioFormat b);

LMFFMovieFileOutputFormat lm_get_default_movie_file_ouput_format(void);
// Overwrites *format with the defaults; null is ignored.
void movieFileOutputFormatToDefaults(LMFFMovieFileOutputFormat *format);

// Logs ":key:value:" per entry, in stored order; null logs nothing.
void lm_ff_dump_av_dict(const AVDictionary *dict);

} // extern "C"

// A layout mask by FFmpeg's name for it ("stereo", "5.1"); 0 when unknown or when the
// layout is not a plain mask (ambisonic, custom order).
int64_t lm_get_channel_layout_by_name(const QString &name);

// One key per field, named as the field. Integers are stored as integers, "aspect" as a real.
Platform::ValueMap lm_movie_file_ouput_format_to_dict(const LMFFMovieFileOutputFormat &format);
// A missing key gives 0 for its field, not the field's default.
LMFFMovieFileOutputFormat lm_movie_file_ouput_format_from_dict(const Platform::ValueMap &dict);

// The decoder's codec id for a name, case-insensitive, with a few legacy aliases ("MPEG2",
// "AC-3", "Animation"); 0 when no decoder has that name.
int lm_get_codec_id_by_name(const QString &name);
// The name of FFmpeg's decoder for a codec id; empty when there is none.
QString lm_get_codec_name_by_id(int codec_id);

// QuickTime 'mdhd' language indexes 0..138.
// The ISO 639-2 code of an index (some are two letters padded with a space, "hr "); empty
// outside 0..138 and for indexes without a code.
QString lm_get_mov_iso639_2_lang_code_by_index(int index);
// Index as a decimal string ("0".."138") to English name; indexes without a name are absent.
// Built once, shared and immutable.
const QMap<QString, QString> &lm_get_mov_iso639_2_lang_display_map();
// The names, in index order, of the indexes that have both a code and a name.
QStringList lm_get_mov_iso639_2_lang_displays();
// The code of the index with that English name; "eng" for a name not in the map.
QString lm_get_mov_iso639_2_lang_code(const QString &name);
