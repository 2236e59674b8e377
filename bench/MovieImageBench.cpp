// Milliseconds per output frame of the frame edit pipeline: the decoded picture converted
// into the cached buffer, a snapshot taken, its edited picture made and rendered into a
// reused output buffer, as a preview tick or the converter does.
#include <image/LMFFImage.h>
#include <image/LMMovieImage.h>

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdio>
#include <functional>
#include <vector>

using Platform::CIImage;

namespace {

// A YUV 4:2:0 picture with some texture, as a decoder hands it over.
std::shared_ptr<LMFFImage> decodedPicture(int w, int h)
{
    AVFrame *frame = av_frame_alloc();
    frame->width = w;
    frame->height = h;
    frame->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(frame, 32) < 0)
        return nullptr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(x + 2 * y);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                frame->data[p][y * frame->linesize[p] + x] = uint8_t(p * 60 + x - y);
    return LMFFImage::imageWithFrame(frame, true);
}

double msPerFrame(const std::function<void()> &run)
{
    run(); // warm-up
    QElapsedTimer t;
    int n = 0;
    t.start();
    while (n < 10 || t.elapsed() < 1000) {
        run();
        ++n;
    }
    return double(t.nsecsElapsed()) / 1e6 / n;
}

void configureEdits(LMMovieImage &frame, QSize output)
{
    frame.setCropRect(QRectF(40, 30, 560, 420));
    frame.setSaturation(0.6f);
    frame.setBrightness(0.55f);
    frame.setContrast(0.3f);
    frame.setEffectName("Classical");
    // A logo in the lower right corner at half opacity, at output size as its owner makes it.
    frame.setWatermark(CIImage::constantColor({ 1, 1, 1, 0.5 })
                           .cropped(QRectF(output.width() - 120, 20, 100, 40)));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(28);
    frame.setSubtitleFont(font);
    frame.setSubtitleColor(Qt::white);
    frame.setSubtitleShadow(LMMovieImage::Shadow { QColor(0, 0, 0, 160), QPointF(2, -2), 3 });
    frame.setSubtitlePosition(0.08f);
    frame.setSubtitleCurrentString("A subtitle line of ordinary length");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const std::shared_ptr<LMFFImage> picture = decodedPicture(640, 480);
    std::printf("source 640x480 YUV 4:2:0; ms per output frame (convert + snapshot + "
                "pipeline + render)\n");
    for (const QSize output : { QSize(854, 480), QSize(640, 480) }) {
        for (const bool edited : { false, true }) {
            LMMovieImage cached;
            cached.cache_frame_image_from_ffimage(picture);
            cached.setOriginSize(QSizeF(640, 480));
            cached.setCropRect(QRectF(0, 0, 640, 480));
            cached.setOutputSize(QSizeF(output));
            cached.setZoomType(2);
            if (edited)
                configureEdits(cached, output);
            std::vector<uchar> out(size_t(output.width()) * output.height() * 4);
            const QRectF rect(QPointF(0, 0), QSizeF(output));
            CIImage effect;
            const double total = msPerFrame([&] {
                cached.cache_frame_image_from_ffimage(picture);
                effect = cached.referencedMovieImage()->currentEffectImage();
                effect.render(
                    rect, out.data(), output.width(), output.height(), output.width() * 4);
            });
            const double pipeline = msPerFrame([&] { effect = cached.currentEffectImage(); });
            std::printf("%dx%d %-44s %7.3f ms/frame  (currentEffectImage alone %7.3f ms)\n",
                output.width(), output.height(),
                edited ? "crop+colour+preset+watermark+subtitle" : "unedited", total, pipeline);
        }
    }
    return 0;
}
