/*
 * Translates pixel formats by linear search of two constant tables: one pairs stored numbers with
 * FFmpeg's and is searched in both directions, the other maps platform codes to stored numbers.
 * The functions share no changing state, so they may be called in any order and from any thread. A
 * value missing from its table gives the NONE value of the target numbering.
 */
#include "core/LMPixelFormat.h"

namespace {

struct FormatPair
{
    LMPixelFormat stored;
    AVPixelFormat av;
};

// A format added to the enum needs a row here too; without one, both conversions report it as
// NONE.
constexpr FormatPair kFormats[] = {
    { LM_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P },
    { LM_PIX_FMT_YUYV422, AV_PIX_FMT_YUYV422 },
    { LM_PIX_FMT_UYVY422, AV_PIX_FMT_UYVY422 },
    { LM_PIX_FMT_NV12, AV_PIX_FMT_NV12 },
    { LM_PIX_FMT_ARGB, AV_PIX_FMT_ARGB },
    { LM_PIX_FMT_RGBA, AV_PIX_FMT_RGBA },
    { LM_PIX_FMT_ABGR, AV_PIX_FMT_ABGR },
    { LM_PIX_FMT_BGRA, AV_PIX_FMT_BGRA },
};

constexpr int32_t fourCC(const char (&code)[5])
{
    // Going through uint8_t keeps a negative char from sign-extending over the higher bytes, and
    // shifting as unsigned keeps a large first byte from overflowing int.
    return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16
        | uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}

struct PixCode
{
    int32_t code;
    LMPixelFormat format;
};

constexpr PixCode kPixCodes[] = {
    { 32, LM_PIX_FMT_ARGB }, // the platform's plain 32-bit ARGB code is a number, not letters
    { fourCC("2vuy"), LM_PIX_FMT_UYVY422 },
    { fourCC("420v"), LM_PIX_FMT_NV12 },
    { fourCC("ABGR"), LM_PIX_FMT_ABGR },
    { fourCC("BGRA"), LM_PIX_FMT_BGRA },
    { fourCC("RGBA"), LM_PIX_FMT_RGBA },
    { fourCC("yuvs"), LM_PIX_FMT_YUYV422 },
};
static_assert(fourCC("2vuy") == 0x32767579);

} // namespace

AVPixelFormat lm_to_av_pix_fmt(int format)
{
    for (const FormatPair &f : kFormats) {
        if (f.stored == format)
            return f.av;
    }
    return AV_PIX_FMT_NONE;
}

int lm_from_av_pix_fmt(AVPixelFormat format)
{
    for (const FormatPair &f : kFormats) {
        if (f.av == format)
            return f.stored;
    }
    return LM_PIX_FMT_NONE;
}

bool lm_is_pix_fmt_32bit_packed(int format)
{
    return format == LM_PIX_FMT_ARGB || format == LM_PIX_FMT_RGBA || format == LM_PIX_FMT_ABGR
        || format == LM_PIX_FMT_BGRA;
}

extern "C" int32_t lm_get_pix_fmt_by_pix_code(int32_t pix_code)
{
    for (const PixCode &p : kPixCodes) {
        if (p.code == pix_code)
            return p.format;
    }
    return LM_PIX_FMT_NONE;
}
