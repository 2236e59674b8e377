#pragma once

// Pixel formats as the engine stores and compares them: the numbers of the older FFmpeg
// (libavutil 54) that archives, data images and format records were written with. They
// differ from FFmpeg 5.1's (there 28 is BGRA, not RGBA), so every value crossing into
// FFmpeg goes through lm_to_av_pix_fmt and every value coming back through
// lm_from_av_pix_fmt; no literal number is ever handed to FFmpeg.

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

enum LMPixelFormat : int32_t {
    LM_PIX_FMT_NONE = -1,
    LM_PIX_FMT_YUV420P = 0, // planar Y, U, V; chroma halved both ways
    LM_PIX_FMT_YUYV422 = 1, // Y0 U Y1 V per two pixels
    LM_PIX_FMT_UYVY422 = 17, // U Y0 V Y1 per two pixels
    LM_PIX_FMT_NV12 = 25, // luma plane, then interleaved U V
    LM_PIX_FMT_ARGB = 27, // bytes A, R, G, B
    LM_PIX_FMT_RGBA = 28, // bytes R, G, B, A: the frame cache's format
    LM_PIX_FMT_ABGR = 29, // bytes A, B, G, R
    LM_PIX_FMT_BGRA = 30, // bytes B, G, R, A
};

// FFmpeg's format for a stored number; AV_PIX_FMT_NONE for a number outside the enum.
AVPixelFormat lm_to_av_pix_fmt(int format);
// The stored number of an FFmpeg format; -1 (LM_PIX_FMT_NONE) for one outside the enum.
int lm_from_av_pix_fmt(AVPixelFormat format);

// True for the packed formats of 4 bytes per pixel (ARGB, RGBA, ABGR, BGRA).
bool lm_is_pix_fmt_32bit_packed(int format);

extern "C" {

// The stored pixel format for a platform pixel-format code (32 for 32-bit ARGB, or a
// four-letter code such as 'BGRA' read as a big-endian number); -1 for any other code.
int32_t lm_get_pix_fmt_by_pix_code(int32_t pix_code);

} // extern "C"
