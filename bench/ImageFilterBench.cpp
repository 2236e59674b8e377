// Milliseconds per frame of the image layer's hot-path operations, render included.
#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <functional>
#include <vector>

using Platform::CIFilter;
using Platform::CIImage;

namespace {

QImage frame(int w, int h)
{
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar *p = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            p[4 * x] = uchar(x * 7 + y);
            p[4 * x + 1] = uchar(x + y * 3);
            p[4 * x + 2] = uchar(x * y);
            p[4 * x + 3] = 255;
        }
    }
    return img;
}

double msPerFrame(const std::function<void()> &run)
{
    run(); // warm-up
    QElapsedTimer t;
    int n = 0;
    t.start();
    while (n < 5 || t.elapsed() < 1000) {
        run();
        ++n;
    }
    return double(t.nsecsElapsed()) / 1e6 / n;
}

} // namespace

int main()
{
    const QSize sizes[] = { { 720, 480 }, { 1920, 1080 } };
    std::printf("%-28s %12s %12s\n", "operation (ms/frame)", "720x480", "1920x1080");
    const char *names[] = { "CIColorControls", "CIGaussianBlur r=10", "source-over composite" };
    std::vector<std::vector<double>> results(3);
    for (const QSize &size : sizes) {
        const CIImage src = CIImage::fromQImage(frame(size.width(), size.height()));
        const QRectF rect(0, 0, size.width(), size.height());
        std::vector<uchar> out(size_t(size.width()) * size.height() * 4);
        auto render = [&](const CIImage &img) {
            img.render(rect, out.data(), size.width(), size.height(), size.width() * 4);
        };

        auto controls = CIFilter::filterWithName("CIColorControls");
        controls->setValue("inputSaturation", 0.8281);
        controls->setValue("inputBrightness", 0.1744);
        controls->setValue("inputContrast", 1.5788);
        results[0].push_back(msPerFrame([&] {
            controls->setValue("inputImage", QVariant::fromValue(src));
            render(controls->outputImage());
        }));

        auto blur = CIFilter::filterWithName("CIGaussianBlur");
        blur->setValue("inputRadius", 10.0);
        results[1].push_back(msPerFrame([&] {
            blur->setValue("inputImage", QVariant::fromValue(src));
            render(blur->outputImage().cropped(rect));
        }));

        // A half-transparent watermark over the frame over a black canvas.
        QImage mark(size.width() / 2, size.height() / 2, QImage::Format_RGBA8888);
        mark.fill(QColor(255, 255, 255, 128));
        const CIImage watermark = CIImage::fromQImage(mark).translated(10, 10);
        const CIImage black = CIImage::constantColor({ 0, 0, 0, 1 });
        results[2].push_back(
            msPerFrame([&] { render(watermark.composited(src).composited(black).cropped(rect)); }));
    }
    for (size_t i = 0; i < 3; ++i)
        std::printf("%-28s %12.2f %12.2f\n", names[i], results[i][0], results[i][1]);
    return 0;
}
