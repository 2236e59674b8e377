#include "image/LMRGBToYUV420.h"

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// BT.601 limited range in 16-bit fixed point: luma 219/255 and chroma 224/255 of full scale.
// Each chroma row sums to zero, so grey stays at 128.
constexpr int kShift = 16;
constexpr int32_t kRY = 16829, kGY = 33039, kBY = 6416;
constexpr int32_t kRU = -9714, kGU = -19070, kBU = 28784;
constexpr int32_t kRV = 28784, kGV = -24103, kBV = -4681;
constexpr int32_t kLumaOffset = (16 << kShift) + (1 << (kShift - 1));
// Chroma is taken from the sum of four pixels: two more bits, and kept positive before the
// shift so that it rounds the same way on both sides of grey.
constexpr int32_t kChromaOffset = (128 << (kShift + 2)) + (1 << (kShift + 1));

inline uint8_t luma(int32_t r, int32_t g, int32_t b)
{
    return uint8_t((kRY * r + kGY * g + kBY * b + kLumaOffset) >> kShift);
}

// Two rows of pixels into two rows of luma and one of each chroma. Written for the compiler
// to vectorise; the AVX2 clone is chosen at load time where the processor has it.
template <int R, int B>
__attribute__((target_clones("avx2", "default"))) void convertRows(const uint8_t *__restrict top,
    const uint8_t *__restrict bottom, uint8_t *__restrict lumaTop, uint8_t *__restrict lumaBottom,
    uint8_t *__restrict u, uint8_t *__restrict v, int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        const uint8_t *p = top + 8 * i;
        const uint8_t *q = bottom + 8 * i;
        const int32_t r0 = p[R], g0 = p[1], b0 = p[B], r1 = p[4 + R], g1 = p[5], b1 = p[4 + B];
        const int32_t r2 = q[R], g2 = q[1], b2 = q[B], r3 = q[4 + R], g3 = q[5], b3 = q[4 + B];
        lumaTop[2 * i] = luma(r0, g0, b0);
        lumaTop[2 * i + 1] = luma(r1, g1, b1);
        lumaBottom[2 * i] = luma(r2, g2, b2);
        lumaBottom[2 * i + 1] = luma(r3, g3, b3);
        const int32_t rs = r0 + r1 + r2 + r3, gs = g0 + g1 + g2 + g3, bs = b0 + b1 + b2 + b3;
        u[i] = uint8_t((kRU * rs + kGU * gs + kBU * bs + kChromaOffset) >> (kShift + 2));
        v[i] = uint8_t((kRV * rs + kGV * gs + kBV * bs + kChromaOffset) >> (kShift + 2));
    }
}

template <int R, int B> void convertPicture(const AVFrame *source, AVFrame *destination)
{
    const ptrdiff_t in = source->linesize[0];
    const ptrdiff_t out[3]
        = { destination->linesize[0], destination->linesize[1], destination->linesize[2] };
    for (int y = 0; y < source->height; y += 2) {
        const uint8_t *top = source->data[0] + y * in;
        uint8_t *lumaTop = destination->data[0] + y * out[0];
        convertRows<R, B>(top, top + in, lumaTop, lumaTop + out[0],
            destination->data[1] + y / 2 * out[1], destination->data[2] + y / 2 * out[2],
            source->width / 2);
    }
}

} // namespace

bool lm_rgb32_to_yuv420p_takes(int format, int width, int height)
{
    return (format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_RGB0 || format == AV_PIX_FMT_BGRA
               || format == AV_PIX_FMT_BGR0)
        && width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0;
}

bool lm_rgb32_to_yuv420p(const AVFrame *source, AVFrame *destination)
{
    if (!source || !destination || !source->data[0]
        || !lm_rgb32_to_yuv420p_takes(source->format, source->width, source->height)
        || destination->format != AV_PIX_FMT_YUV420P || !destination->data[0]
        || !destination->data[1] || !destination->data[2] || source->width != destination->width
        || source->height != destination->height)
        return false;
    if (source->format == AV_PIX_FMT_RGBA || source->format == AV_PIX_FMT_RGB0)
        convertPicture<0, 2>(source, destination);
    else
        convertPicture<2, 0>(source, destination);
    return true;
}
