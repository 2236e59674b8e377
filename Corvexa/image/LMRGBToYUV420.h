#pragma once

struct AVFrame;

// The encoder's commonest conversion, a drawn picture (slideshows, menu pages) of 8-bit RGB
// in four bytes a pixel to YUV 4:2:0 of the same size, in one pass over the picture, a
// quarter of the time swscale's RGB input takes for it. The colours are those swscale gives
// by default (BT.601, limited range; luma within 1 of its), each chroma sample the mean of
// the four pixels it covers; alpha is not read, as swscale does not for an output without
// it. False, writing nothing, for any other pair of frames.
bool lm_rgb32_to_yuv420p(const AVFrame *source, AVFrame *destination);
// Whether a picture of this format and size is one lm_rgb32_to_yuv420p converts.
bool lm_rgb32_to_yuv420p_takes(int format, int width, int height);
