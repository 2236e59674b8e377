/*
 * Makes the inputs of slideshow tests and measures what comes out. slideshowOf wraps each
 * samplePhoto in a photoSource closure, so nothing is scaled until that closure is called with a
 * display size. writeTemplate turns variant maps into a template's files, with compositionData
 * encoding the two compositions. At the other end, pictureOf renders a frame and largestDifference
 * compares two pictures byte by byte.
 */
#include "support/SlideshowFixtures.h"

#include "TestSupport.h"

#include <GeneratedSet.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace SlideshowFixtures {

namespace {

// The shared template library and transition catalogue load these; set before anything
// asks for them.
const bool resourcesSet = [] {
    // A value already in the environment is kept; resourcesDir() ignores it, so the two can then
    // name different folders.
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    return true;
}();

} // namespace

QString resourcesDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/Velmora/Resources");
}

QString shippedPlugin()
{
    return resourcesDir() + "/Slideshows.plugin";
}

QString shippedTransitions()
{
    return resourcesDir() + "/TransQuartzs.bundle";
}

QImage samplePhoto(int index)
{
    static std::mutex mutex;
    static QImage photos[8];
    std::lock_guard lock(mutex);
    // The second remainder brings negative indexes into range: -1 % 8 is -1, and (-1 + 8) % 8
    // gives 7. A picture that failed to load stays null, so the next call tries it again.
    QImage &photo = photos[((index % 8) + 8) % 8];
    if (photo.isNull())
        photo
            = QImage(resourcesDir() + QStringLiteral("/Preview%1.png").arg(((index % 8) + 8) % 8));
    return photo;
}

SlideshowRenderController::PhotoSource photoSource(
    const QImage &picture, std::shared_ptr<std::atomic<int>> calls)
{
    return [picture, calls](const QSizeF &display) -> Platform::CIImage {
        // Counted before the checks, so a request that yields a null image counts too.
        if (calls)
            ++*calls;
        if (picture.isNull() || display.isEmpty())
            return {};
        constexpr double ratio = 4.0 / 3.0;
        // A 1920x1080 display is wider than 4:3, so the box keeps its width and becomes 1920x1440;
        // a 400x400 one keeps its height and becomes about 533x400.
        const QSizeF box = ratio > display.width() / display.height()
            ? QSizeF(ratio * display.height(), display.height())
            : QSizeF(display.width(), display.width() / ratio);
        QImage drawn(box.toSize(), QImage::Format_RGBA8888_Premultiplied);
        QPainter p(&drawn);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double q = double(picture.width()) / picture.height();
        // The picture must cover the box, so the side that would fall short is matched: 1600x900
        // in a 1920x1440 box is drawn at 2560x1440, with 320 cut off at each side.
        const QSizeF size = q > ratio ? QSizeF(box.height() * q, box.height())
                                      : QSizeF(box.width(), box.width() / q);
        p.drawImage(
            QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2),
                size),
            picture);
        p.end();
        return Platform::CIImage::fromQImage(drawn);
    };
}

SlideshowRenderController::Slideshow slideshowOf(const QString &templateName, int count,
    double metaRatio, std::shared_ptr<std::atomic<int>> calls)
{
    SlideshowRenderController::Slideshow slideshow;
    slideshow.name = templateName;
    slideshow.metaRatio = metaRatio;
    for (int i = 0; i < count; ++i)
        slideshow.photos.push_back(photoSource(samplePhoto(i), calls));
    slideshow.duration = count * 5 * metaRatio;
    return slideshow;
}

QByteArray compositionData(const QString &program, const QVariantMap &parameters)
{
    return GeneratedSet::propertyListData(
        { { "CompositionFormat", 1 }, { "Program", program }, { "Parameters", parameters } });
}

void writeTemplate(const QString &folder, const QString &name, const QVariantMap &information,
    const QVariantMap &timeline)
{
    // Changing a copy keeps the added transition out of the index composition; in the main one it
    // replaces any the caller gave.
    QVariantMap main = timeline;
    main.insert("Transition", "Dissolve");
    TestSupport::writeFile(folder + "/" + name + ".qtz", compositionData("PhotoSequence", main));
    TestSupport::writeFile(
        folder + "/" + name + " Index.qtz", compositionData("PhotoIndex", timeline));
    TestSupport::writeFile(
        folder + "/" + name + ".plist", GeneratedSet::propertyListData(information));
}

QImage pictureOf(const Platform::CIImage &frame)
{
    if (frame.isNull())
        return {};
    return frame.render(frame.extent());
}

int largestDifference(const QImage &a, const QImage &b)
{
    // Two null pictures have equal sizes and no rows, so they give 0.
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

} // namespace SlideshowFixtures
