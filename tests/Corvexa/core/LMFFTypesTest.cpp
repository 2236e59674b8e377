/*
 * Pins the behaviour of free functions that convert between FFmpeg-style values and plain ones:
 * times, rounded sizes, channel masks, audio and movie formats, codec ids, dictionaries and
 * language codes. Many tests walk a local table of inputs and expected results, so a new case is
 * usually one more row. The movie format tests share three helpers: one builds a sample whose
 * fields all differ from the defaults, one checks the defaults and one compares two formats. The
 * language tests view the same indexed data through lookups by index, by name and as a list, then
 * check that these agree.
 */
#include <core/CorvexaLog.h>
#include <core/LMFFTypes.h>

#include "TestSupport.h"
#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <climits>
#include <cmath>

namespace {

} // namespace

TEST(LMFFTime, TicksAreMicroseconds)
{
    EXPECT_EQ(lm_default_time_base(), 1000000);
    // Dividing ticks by the time base gives seconds: 1500000 / 1000000 = 1.5. The sign survives,
    // so times before zero convert too.
    EXPECT_DOUBLE_EQ(lm_ff_time_to_double(1500000), 1.5);
    EXPECT_DOUBLE_EQ(lm_ff_time_to_double(-250000), -0.25);
    EXPECT_DOUBLE_EQ(lm_ff_time_to_double(0), 0.0);
}

TEST(LMFFTime, WallClockIsMonotonicAndFfTimeIsItsMicroseconds)
{
    // The microsecond reading is taken between two nanosecond readings, so it must fall inside
    // them once they are divided by 1000. The order of these three calls is what makes the bounds
    // valid.
    const uint64_t before = lm_wall_absolute_time();
    const int64_t micros = lm_wall_absolute_fftime();
    const uint64_t after = lm_wall_absolute_time();
    EXPECT_LE(before, after);
    // Integer division drops the fraction, so one microsecond of slack on each side absorbs
    // differences in rounding between the two functions.
    EXPECT_GE(micros, int64_t(before / 1000) - 1);
    EXPECT_LE(micros, int64_t(after / 1000) + 1);
}

TEST(LMFFRoundToAlign, RoundsToNearestMultipleHalvesAwayFromZero)
{
    // The value is divided by the alignment, rounded, and multiplied back: 23.9 / 16 is about 1.49
    // and gives 16, while 24.0 / 16 is exactly 1.5 and gives 32. Results beyond int are clamped to
    // a multiple that still fits: INT_MAX % 16 is 15, so the top is 2147483632. INT_MIN is itself
    // a multiple of 16, but for 7 the nearest multiple inside the range is INT_MIN + 2. NaN has no
    // nearest multiple and gives 0.
    const struct
    {
        int alignment;
        double value;
        int expected;
    } cases[] = {
        { 0, 7.4, 7 }, // alignment 0 counts as 1
        { -4, 7.5, 8 }, // so does a negative one
        { 1, 7.5, 8 },
        { 16, 23.9, 16 },
        { 16, 24.0, 32 }, // a half rounds up
        { 16, 0.0, 0 },
        { 16, 7.9, 0 },
        { 16, 8.0, 16 },
        { 2, 720.0, 720 },
        { 16, -7.9, 0 },
        { 16, -8.0, -16 }, // and a negative half rounds down
        { 16, -23.9, -16 },
        { 16, -24.0, -32 },
        { 16, -40.1, -48 },
        { 16, 1e12, INT_MAX - INT_MAX % 16 }, // clamped to the largest multiple
        { 16, -1e12, INT_MIN },
        { 7, -1e12, INT_MIN + 2 },
        { 16, std::nan(""), 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(lm_round_to_align(c.alignment, c.value), c.expected)
            << "alignment " << c.alignment << ", value " << c.value;
}

TEST(LMFFChannelLayout, DefaultLayoutsAreFfmpegsMasks)
{
    EXPECT_EQ(lm_get_default_channel_layout(1), int64_t(AV_CH_LAYOUT_MONO));
    EXPECT_EQ(lm_get_default_channel_layout(2), int64_t(AV_CH_LAYOUT_STEREO));
    // The literal pins the stereo mask's bits, front left (1) plus front right (2), because other
    // tests here write the layout as a plain 3.
    EXPECT_EQ(lm_get_default_channel_layout(2), 3);
    // Six channels could mean surrounds at the back or at the side; the default is the back
    // variant, the same one the name "5.1" gives below.
    EXPECT_EQ(lm_get_default_channel_layout(6), int64_t(AV_CH_LAYOUT_5POINT1_BACK));
    EXPECT_EQ(lm_get_default_channel_layout(0), 0);
    EXPECT_EQ(lm_get_default_channel_layout(-1), 0);
}

TEST(LMFFChannelLayout, NamesGiveMasksAndUnknownGivesZero)
{
    // Names may be standard layouts or channel lists joined by plus signs. Zero stands for both an
    // unknown name and a layout that a bit mask can't express, so callers can't tell the two
    // apart.
    const struct
    {
        const char *name;
        int64_t mask;
    } cases[] = {
        { "mono", int64_t(AV_CH_LAYOUT_MONO) }, { "stereo", int64_t(AV_CH_LAYOUT_STEREO) },
        { "5.1", int64_t(AV_CH_LAYOUT_5POINT1_BACK) },
        { "5.1(side)", int64_t(AV_CH_LAYOUT_5POINT1) }, { "7.1", int64_t(AV_CH_LAYOUT_7POINT1) },
        { "FL+FR+LFE", int64_t(AV_CH_FRONT_LEFT | AV_CH_FRONT_RIGHT | AV_CH_LOW_FREQUENCY) },
        { "not a layout", 0 }, { "", 0 }, { "ambisonic 1", 0 }, // valid, but not a plain mask
    };
    for (const auto &c : cases)
        EXPECT_EQ(lm_get_channel_layout_by_name(QString::fromUtf8(c.name)), c.mask) << c.name;
}

TEST(LMFFChannelLayout, ChannelCountOfMask)
{
    EXPECT_EQ(lm_get_channel_layout_nb_channels(3), 2);
    EXPECT_EQ(lm_get_channel_layout_nb_channels(int64_t(AV_CH_LAYOUT_MONO)), 1);
    EXPECT_EQ(lm_get_channel_layout_nb_channels(int64_t(AV_CH_LAYOUT_5POINT1)), 6);
    EXPECT_EQ(lm_get_channel_layout_nb_channels(int64_t(AV_CH_LAYOUT_7POINT1)), 8);
    EXPECT_EQ(lm_get_channel_layout_nb_channels(0), 0);
    // Ties the two functions together: the default layout for a count must have exactly that many
    // bits set, for 1 to 8 channels.
    for (int channels = 1; channels <= 8; ++channels)
        EXPECT_EQ(
            lm_get_channel_layout_nb_channels(lm_get_default_channel_layout(channels)), channels);
}

TEST(LMFFAudioFormat, DefaultIsInterleavedFloatStereo44100)
{
    const LMFFAudioFormat format = lm_get_default_audio_format();
    EXPECT_EQ(format.sample_fmt, 3);
    EXPECT_EQ(lm_get_default_sample_fmt(), 3);
    EXPECT_EQ(format.channel_layout, 3);
    EXPECT_EQ(format.sample_rate, 44100);
}

TEST(LMFFAudioFormat, EqualOnlyWhenEveryFieldIs)
{
    const LMFFAudioFormat base = lm_get_default_audio_format();
    EXPECT_TRUE(isFFAudioFormatEqual(base, base));
    // The braces fill the fields by position, with the sample rate last, so reordering the
    // struct's fields would break this line.
    EXPECT_TRUE(isFFAudioFormatEqual(base, LMFFAudioFormat { 3, 3, 44100 }));

    LMFFAudioFormat otherFormat = base;
    otherFormat.sample_fmt = 8; // planar float
    LMFFAudioFormat otherLayout = base;
    otherLayout.channel_layout = int64_t(AV_CH_LAYOUT_5POINT1);
    LMFFAudioFormat otherRate = base;
    otherRate.sample_rate = 48000;
    // Each copy differs from the base in just one field, so a comparison that forgot that field
    // would wrongly report equality. Both argument orders are tried to show that the result is
    // symmetric.
    for (const LMFFAudioFormat &other : { otherFormat, otherLayout, otherRate }) {
        EXPECT_FALSE(isFFAudioFormatEqual(base, other));
        EXPECT_FALSE(isFFAudioFormatEqual(other, base));
    }
}

namespace {

// The one place that spells out the expected defaults, used for each way of obtaining them. Not
// all of them are zero: frameTime is 1, and the bitrates, layout and sample rate have real values,
// which is what sets a default format apart from one read out of an empty dictionary.
void expectDefaults(const LMFFMovieFileOutputFormat &f)
{
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.height, 0);
    EXPECT_EQ(f.video_codec, 0);
    EXPECT_EQ(f.video_bitrate, 20000000);
    EXPECT_EQ(f.framerate, 0);
    EXPECT_EQ(f.frameTime, 1);
    EXPECT_EQ(f.aspect, 0.0f);
    EXPECT_EQ(f.channel_layout, int64_t(AV_CH_LAYOUT_STEREO));
    EXPECT_EQ(f.sample_rate, 44100);
    EXPECT_EQ(f.audio_codec, 0);
    EXPECT_EQ(f.audio_bitrate, 192000);
}

// Every field here differs from its default, so a reset or a dictionary conversion that skips one
// is caught. Keep that true when a field is added.
LMFFMovieFileOutputFormat ntscWidescreen()
{
    LMFFMovieFileOutputFormat f;
    f.width = 720;
    f.height = 480;
    f.video_codec = AV_CODEC_ID_MPEG2VIDEO;
    f.video_bitrate = 8000000;
    // The rate is a fraction, framerate over frameTime: 30000 / 1001 is about 29.97 frames per
    // second.
    f.framerate = 30000;
    f.frameTime = 1001;
    f.aspect = 1.7777778f;
    // The second low frequency channel is bit 35, so storing the mask in a 32-bit integer on the
    // way through the dictionary would lose it and fail the round trip.
    f.channel_layout = int64_t(AV_CH_LAYOUT_7POINT1 | AV_CH_LOW_FREQUENCY_2); // beyond 32 bits
    f.sample_rate = 48000;
    f.audio_codec = AV_CODEC_ID_AC3;
    f.audio_bitrate = 448000;
    return f;
}

// Compares field by field, with exact equality for the float aspect, since the conversions are
// expected to lose nothing. A new field must be added here too, or the round trip test won't
// notice it being dropped.
bool sameFormat(const LMFFMovieFileOutputFormat &a, const LMFFMovieFileOutputFormat &b)
{
    return a.width == b.width && a.height == b.height && a.video_codec == b.video_codec
        && a.video_bitrate == b.video_bitrate && a.framerate == b.framerate
        && a.frameTime == b.frameTime && a.aspect == b.aspect
        && a.channel_layout == b.channel_layout && a.sample_rate == b.sample_rate
        && a.audio_codec == b.audio_codec && a.audio_bitrate == b.audio_bitrate;
}

} // namespace

TEST(LMFFMovieFileOutputFormat, DefaultsFromEveryEntryPoint)
{
    expectDefaults(lm_get_default_movie_file_ouput_format());
    expectDefaults(LMFFMovieFileOutputFormat {});

    // Starting from a format with no default values proves that the reset writes each field rather
    // than relying on what was there.
    LMFFMovieFileOutputFormat filled = ntscWidescreen();
    movieFileOutputFormatToDefaults(&filled);
    expectDefaults(filled);
    // There is nothing to check afterwards; the call just has to return when given null.
    movieFileOutputFormatToDefaults(nullptr);
}

TEST(LMFFMovieFileOutputFormat, DictionaryHasElevenTypedKeys)
{
    const Platform::ValueMap dict = lm_movie_file_ouput_format_to_dict(ntscWidescreen());
    const QStringList integerKeys = { "width", "height", "video_codec", "video_bitrate",
        "framerate", "frameTime", "channel_layout", "sample_rate", "audio_codec", "audio_bitrate" };
    // Ten integer keys plus aspect. The exact size also catches an extra or misspelled key, which
    // the lookups below would not see.
    EXPECT_EQ(dict.size(), 11u);
    for (const QString &key : integerKeys) {
        // A fatal check, so the test stops before at() is called for a key that is absent.
        ASSERT_TRUE(dict.count(key)) << key.toStdString();
        EXPECT_EQ(dict.at(key).type(), Platform::Value::Type::Integer) << key.toStdString();
    }
    ASSERT_TRUE(dict.count("aspect"));
    EXPECT_EQ(dict.at("aspect").type(), Platform::Value::Type::Real);
    // The expected value goes through float first, because 1.7777778f widened to double is not the
    // same number as the double literal 1.7777778.
    EXPECT_EQ(dict.at("aspect").toDouble(), double(1.7777778f));
    EXPECT_EQ(dict.at("frameTime").toInt64(), 1001);
    EXPECT_EQ(dict.at("channel_layout").toInt64(), ntscWidescreen().channel_layout);
}

TEST(LMFFMovieFileOutputFormat, RoundTripKeepsEveryField)
{
    for (const LMFFMovieFileOutputFormat &format :
        { ntscWidescreen(), lm_get_default_movie_file_ouput_format() }) {
        const LMFFMovieFileOutputFormat back
            = lm_movie_file_ouput_format_from_dict(lm_movie_file_ouput_format_to_dict(format));
        EXPECT_TRUE(sameFormat(back, format));
    }
}

TEST(LMFFMovieFileOutputFormat, MissingKeysReadAsZeroNotDefaults)
{
    const LMFFMovieFileOutputFormat empty = lm_movie_file_ouput_format_from_dict({});
    EXPECT_TRUE(
        sameFormat(empty, LMFFMovieFileOutputFormat { 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0 }));
    // These two fields matter most here, as their defaults are 1 and stereo: a zero shows that
    // reading a dictionary doesn't start from the default format.
    EXPECT_EQ(empty.frameTime, 0);
    EXPECT_EQ(empty.channel_layout, 0);

    // Any number kind is read; a key of another kind reads as 0.
    const LMFFMovieFileOutputFormat partial = lm_movie_file_ouput_format_from_dict({
        { "width", 720.0 },
        { "height", "480" },
        { "aspect", 4 },
        { "sample_rate", int64_t(48000) },
    });
    EXPECT_EQ(partial.width, 720);
    EXPECT_EQ(partial.height, 0);
    EXPECT_EQ(partial.aspect, 4.0f);
    EXPECT_EQ(partial.sample_rate, 48000);
    // Keys left out of a partly filled dictionary also read as 0, not as the default 20000000.
    EXPECT_EQ(partial.video_bitrate, 0);
    EXPECT_EQ(partial.frameTime, 0);
}

TEST(LMFFCodec, NamesAndAliasesFindDecoders)
{
    // Matching ignores case, and accepts display names such as "Animation" for qtrle next to
    // FFmpeg's own names. An unknown or empty name gives 0, which is FFmpeg's id for no codec.
    const struct
    {
        const char *name;
        int id;
    } cases[] = {
        { "MPEG2", AV_CODEC_ID_MPEG2VIDEO },
        { "mpeg2", AV_CODEC_ID_MPEG2VIDEO },
        { "mpeg2video", AV_CODEC_ID_MPEG2VIDEO },
        { "Mpeg1", AV_CODEC_ID_MPEG1VIDEO },
        { "Animation", AV_CODEC_ID_QTRLE },
        { "AC-3", AV_CODEC_ID_AC3 },
        { "ac3", AV_CODEC_ID_AC3 },
        { "WMA1", AV_CODEC_ID_WMAV1 },
        { "wma2", AV_CODEC_ID_WMAV2 },
        { "FFV", AV_CODEC_ID_FFV1 },
        { "h264", AV_CODEC_ID_H264 },
        { "PCM_S16LE", AV_CODEC_ID_PCM_S16LE },
        { "no such codec", 0 },
        { "mpeg3", 0 },
        { "", 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(lm_get_codec_id_by_name(QString::fromUtf8(c.name)), c.id) << c.name;
}

TEST(LMFFCodec, IdsGiveDecoderNames)
{
    const struct
    {
        int id;
        const char *name;
    } cases[] = {
        { 0, "" }, { -1, "" }, { AV_CODEC_ID_MPEG2VIDEO, "mpeg2video" }, { AV_CODEC_ID_AC3, "ac3" },
        { AV_CODEC_ID_QTRLE, "qtrle" },
        { AV_CODEC_ID_FIRST_UNKNOWN, "" }, // a codec id no decoder has
    };
    for (const auto &c : cases)
        EXPECT_EQ(lm_get_codec_name_by_id(c.id), QString::fromUtf8(c.name)) << c.id;
    // Name to id and back isn't an identity: an alias goes in and the decoder's own name comes
    // out.
    EXPECT_EQ(lm_get_codec_name_by_id(lm_get_codec_id_by_name("Animation")), "qtrle");
}

TEST(LMFFDumpAvDict, LogsEachEntryInStoredOrder)
{
    // The first av_dict_set allocates the dictionary through this pointer, so it must start as
    // null. FFmpeg copies the keys and values, and the test owns the result until av_dict_free.
    AVDictionary *dict = nullptr;
    av_dict_set(&dict, "title", "Holiday", 0);
    av_dict_set(&dict, "language", "eng", 0);
    av_dict_set(&dict, "encoder", "", 0);

    // The capture has to exist before the dump, or the lines would be logged without being
    // recorded.
    TestSupport::LogCapture capture { "corvexa" };
    lm_ff_dump_av_dict(dict);
    lm_ff_dump_av_dict(nullptr);
    // Each entry is written as ":key:value:", so an empty value leaves two colons together. Three
    // lines in total also show that the null dictionary logged nothing.
    EXPECT_EQ(capture.lines(), QStringList({ ":title:Holiday:", ":language:eng:", ":encoder::" }));
    av_dict_free(&dict);
}

TEST(LMFFLanguageTable, CodeByIndex)
{
    // Two-letter codes are padded with a space to three characters, and callers see that padding.
    // Codes aren't unique, as 19 and 33 both give "chi", so a code can't be turned back into one
    // index. A gap in the table and an index outside it both give an empty string.
    const struct
    {
        int index;
        const char *code;
    } cases[] = {
        { 0, "eng" },
        { 1, "fra" },
        { 2, "ger" },
        { 18, "hr " },
        { 19, "chi" },
        { 30, "fo " },
        { 33, "chi" },
        { 42, "sr " },
        { 70, "pa " },
        { 86, "tir" },
        { 128, "wel" },
        { 138, "jav" },
        // empty entries
        { 29, "" },
        { 31, "" },
        { 34, "" },
        { 58, "" },
        { 76, "" },
        { 90, "" },
        { 92, "" },
        { 95, "" },
        { 127, "" },
        // outside the table
        { 139, "" },
        { -1, "" },
        { INT_MIN, "" },
        { INT_MAX, "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(lm_get_mov_iso639_2_lang_code_by_index(c.index), QString::fromLatin1(c.code))
            << c.index;
}

TEST(LMFFLanguageTable, EveryCodeIsThreeCharacters)
{
    for (int i = 0; i <= 138; ++i) {
        const QString code = lm_get_mov_iso639_2_lang_code_by_index(i);
        EXPECT_TRUE(code.isEmpty() || code.size() == 3) << i << " '" << code.toStdString() << "'";
    }
}

TEST(LMFFLanguageTable, DisplayMapIsSharedAndKeyedByIndex)
{
    const QMap<QString, QString> &names = lm_get_mov_iso639_2_lang_display_map();
    // Comparing addresses shows that both calls return the same map object, not a fresh copy.
    EXPECT_EQ(&names, &lm_get_mov_iso639_2_lang_display_map());
    // 139 indices, less 86 and the 33 from 95 to 127, leaves 105 names. Index 86 does have a code,
    // "tir", so a missing name doesn't imply a missing code.
    EXPECT_EQ(names.size(), 139 - 1 - 33); // index 86 and 95..127 have no name
    EXPECT_EQ(names.value("0"), "English");
    EXPECT_EQ(names.value("18"), "Croatian");
    EXPECT_EQ(names.value("94"), "Esperanto");
    EXPECT_EQ(names.value("128"), "Welsh");
    EXPECT_EQ(names.value("138"), "JavaneseRom");
    for (const char *missing : { "86", "95", "127", "139", "-1" })
        EXPECT_FALSE(names.contains(missing)) << missing;
}

TEST(LMFFLanguageTable, DisplaysListNamesWithCodesInIndexOrder)
{
    const QStringList displays = lm_get_mov_iso639_2_lang_displays();
    // Of the 105 names, the seven listed further down have no code and are left out, which leaves
    // 98.
    EXPECT_EQ(displays.size(), 98);
    ASSERT_FALSE(displays.isEmpty());
    EXPECT_EQ(displays.first(), "English");
    // The map's keys are strings and sort as text, with "128" before "18", so walking the map
    // directly would not give this index order.
    EXPECT_EQ(displays.last(), "JavaneseRom");
    // Esperanto is index 94 and Welsh 128; they are neighbours in the list because nothing between
    // them has a name.
    EXPECT_EQ(displays.indexOf("Esperanto") + 1, displays.indexOf("Welsh"));
    EXPECT_EQ(displays.indexOf("Lettish") + 1, displays.indexOf("Faroese")); // Sami skipped
    for (const char *name :
        { "Sami", "Farsi", "Flemish", "MongolianCyr", "Sinhala", "Kinyarwanda", "Nyanja" })
        EXPECT_FALSE(displays.contains(name)) << name;
    for (const QString &name : displays)
        EXPECT_FALSE(lm_get_mov_iso639_2_lang_code(name).isEmpty()) << name.toStdString();
}

TEST(LMFFLanguageTable, CodeByName)
{
    // Two kinds of failure differ here: a name missing from the table falls back to "eng", while a
    // known name without a code gives an empty string.
    const struct
    {
        const char *name;
        const char *code;
    } cases[] = {
        { "English", "eng" },
        { "French", "fra" },
        { "Croatian", "hr " },
        { "Simplified Chinese", "chi" },
        { "Traditional Chinese", "chi" },
        { "Welsh", "wel" },
        { "JavaneseRom", "jav" },
        { "Sami", "" }, // named, but without a code
        { "Klingon", "eng" },
        { "french", "eng" }, // names match exactly
        { "", "eng" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            lm_get_mov_iso639_2_lang_code(QString::fromUtf8(c.name)), QString::fromLatin1(c.code))
            << c.name;
}

TEST(LMFFLanguageTable, NameAndCodeAgreeForEveryIndex)
{
    const QMap<QString, QString> &names = lm_get_mov_iso639_2_lang_display_map();
    // The name lookup returns one code per name, so two indices that shared a name but had
    // different codes would fail here. Names without a code must come back empty by both routes.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        EXPECT_EQ(lm_get_mov_iso639_2_lang_code(it.value()),
            lm_get_mov_iso639_2_lang_code_by_index(it.key().toInt()))
            << it.value().toStdString();
}
