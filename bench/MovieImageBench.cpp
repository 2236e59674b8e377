// Milliseconds per output frame of the frame edit pipeline: the decoded picture converted
// into the cached buffer, a snapshot taken, its edited picture made and rendered into a
// reused output buffer, as a preview tick or the converter does. Each edit of the full
// stack alone, the stack with and without its subtitle, and each effect preset alone; on
// one thread unless "--threads N". "--only TEXT" keeps the rows whose label holds TEXT.
#include "FrameTiming.h"

#include <image/EffectManager.h>
#include <image/LMFFImage.h>
#include <image/LMMovieImage.h>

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

using Edit = std::function<void(LMMovieImage &, QSize output)>;

void crop(LMMovieImage &frame, QSize)
{
    frame.setCropRect(QRectF(40, 30, 560, 420));
}

void colour(LMMovieImage &frame, QSize)
{
    frame.setSaturation(0.6f);
    frame.setBrightness(0.55f);
    frame.setContrast(0.3f);
}

void preset(LMMovieImage &frame, QSize)
{
    frame.setEffectName("Classical");
}

void watermark(LMMovieImage &frame, QSize output)
{
    // A logo in the lower right corner at half opacity, at output size as its owner makes it.
    frame.setWatermark(CIImage::constantColor({ 1, 1, 1, 0.5 })
                           .cropped(QRectF(output.width() - 120, 20, 100, 40)));
}

void subtitle(LMMovieImage &frame, QSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(28);
    frame.setSubtitleFont(font);
    frame.setSubtitleColor(Qt::white);
    frame.setSubtitleShadow(LMMovieImage::Shadow { QColor(0, 0, 0, 160), QPointF(2, -2), 3 });
    frame.setSubtitlePosition(0.08f);
    frame.setSubtitleCurrentString("A subtitle line of ordinary length");
}

struct Row
{
    QString label;
    std::vector<Edit> edits;
};

// The whole frame ("convert + snapshot + pipeline + render"), and the pipeline alone on the
// cached frame (currentEffectImage, its subtitle cache warm).
void measure(const std::shared_ptr<LMFFImage> &picture, QSize output, const Row &row)
{
    LMMovieImage cached;
    cached.cache_frame_image_from_ffimage(picture);
    cached.setOriginSize(QSizeF(640, 480));
    cached.setCropRect(QRectF(0, 0, 640, 480));
    cached.setOutputSize(QSizeF(output));
    cached.setZoomType(2);
    for (const Edit &edit : row.edits)
        edit(cached, output);
    std::vector<uchar> out(size_t(output.width()) * output.height() * 4);
    const QRectF rect(QPointF(0, 0), QSizeF(output));
    CIImage effect;
    const double total = FrameTiming::msPerFrame([&] {
        cached.cache_frame_image_from_ffimage(picture);
        effect = cached.referencedMovieImage()->currentEffectImage();
        effect.render(rect, out.data(), output.width(), output.height(), output.width() * 4);
    });
    const double pipeline = FrameTiming::msPerFrame([&] { effect = cached.currentEffectImage(); });
    std::printf("%dx%d %-40s %9.3f %9.3f\n", output.width(), output.height(),
        row.label.toUtf8().constData(), total, pipeline);
}

} // namespace

int main(int argc, char **argv)
{
    const int threads = FrameTiming::useThreadsFromArguments(argc, argv);
    const QString only = QString::fromLocal8Bit(FrameTiming::onlyFromArguments(argc, argv));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const std::shared_ptr<LMFFImage> picture = decodedPicture(640, 480);
    std::printf("source 640x480 YUV 4:2:0, image layer on %d thread(s); ms per output frame:\n"
                "  frame = convert + snapshot + pipeline + render; pipeline = "
                "currentEffectImage of the cached frame\n",
        threads);
    std::printf("%-48s %9s %9s\n", "", "frame", "pipeline");
    const std::vector<Row> rows = {
        { "unedited", {} },
        { "crop", { crop } },
        { "colour controls", { colour } },
        { "preset Classical", { preset } },
        { "watermark", { watermark } },
        { "subtitle", { subtitle } },
        { "stack without subtitle", { crop, colour, preset, watermark } },
        { "crop+colour+preset+watermark+subtitle", { crop, colour, preset, watermark, subtitle } },
    };
    auto measureRow = [&](const std::shared_ptr<LMFFImage> &source, QSize output, const Row &row) {
        if (row.label.contains(only))
            measure(source, output, row);
    };
    for (const QSize output : { QSize(854, 480), QSize(640, 480) })
        for (const Row &row : rows)
            measureRow(picture, output, row);
    for (const QString &name : EffectManager::manager().allFilterNames()) {
        measureRow(picture, QSize(854, 480),
            { QStringLiteral("preset ") + name,
                { [name](LMMovieImage &frame, QSize) { frame.setEffectName(name); } } });
    }
    return 0;
}
