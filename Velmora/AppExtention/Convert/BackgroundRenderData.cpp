/*
 * Draws a slideshow by turning a time into a phase, either one picture or a blend of two
 * neighbours, and painting that phase into the current graphics context. The time arithmetic is
 * static and keeps no state, so it can be used without an object. Pictures are brought to one
 * pixel format first. Blends go through an offscreen renderer that is kept between frames and
 * replaced when the size or the transition name changes; the renderer, its name and its output
 * picture are shared under one mutex.
 */
#include "AppExtention/Convert/BackgroundRenderData.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/BackPictureItem.h"
#include "Transition/TransitionManager.h"
#include "Transition/TransitionQtzRenderer.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <files/BundleResources.h>
#include <graphics/GraphicsContext.h>
#include <graphics/KeptPictures.h>

#include <algorithm>
#include <cmath>
#include <limits>

static const bool registered = Platform::ClassRegistry::add<BackgroundRenderData>(
    QStringLiteral("BackgroundRenderData"), QStringLiteral("CodingBase"));

namespace {

// A picture in the form drawing and transitions take without converting it: premultiplied
// RGBA. Kept for the few latest pictures, for every copy of every background alike: the
// pieces of a page, each drawing through a copy, share one conversion of each picture
// rather than holding one each.
QImage drawingForm(const QImage &picture)
{
    // A null picture or one already in the right format is handed back as it is and takes none of
    // the kept places.
    if (picture.isNull() || picture.format() == QImage::Format_RGBA8888_Premultiplied)
        return picture;
    static Platform::KeptPictures kept(8);
    return kept.picture(picture, picture.size(),
        [&picture] { return picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied); });
}

// What a transition shows where neither picture covers the page.
const QImage &blackPicture()
{
    // Loaded and converted once, when a transition is first drawn, then shared by all backgrounds.
    static const QImage black
        = QImage(BundleResources::pathForResource(QStringLiteral("Black"), QStringLiteral("png")))
              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return black;
}

// picture fitted into rect; nothing for a null picture.
void drawFitted(Platform::GraphicsContext &context, const QImage &picture, const QRectF &rect)
{
    // The picture is never cropped: 640 x 480 in a rectangle of 854 x 480 keeps its size and
    // leaves 107 units untouched on each side.
    if (!picture.isNull())
        context.drawImage(
            picture, RectGeometry::scaleRectIn(QRectF(QPointF(0, 0), picture.size()), rect));
}

} // namespace

BackgroundRenderData::BackgroundRenderData() = default;

BackgroundRenderData::~BackgroundRenderData() = default;

std::shared_ptr<BackgroundRenderData> BackgroundRenderData::defaultDrawer()
{
    auto drawer = std::make_shared<BackgroundRenderData>();
    // With an empty catalogue the name stays empty rather than first() being called on an empty
    // list.
    const QStringList names = TransitionManager::manager().allCompositionNamesResort();
    drawer->setRenderName(names.isEmpty() ? QString() : names.first());
    drawer->setEveryImageDuration(3.0);
    drawer->setEveryRenderDuration(0.8);
    drawer->setUseRenderDurAsMenuDur(true);
    return drawer;
}

double BackgroundRenderData::totalTime(size_t count, double imageDuration, double renderDuration)
{
    // Without this test count - 1 would wrap around to the largest size_t.
    if (count == 0)
        return 0;
    // There is one transition fewer than pictures: 3 pictures of 3.0 s with 0.8 s transitions last
    // 9.0 + 1.6 = 10.6 s.
    return double(count) * imageDuration + double(count - 1) * renderDuration;
}

BackgroundRenderData::Phase BackgroundRenderData::phaseAtTime(
    double seconds, size_t count, double imageDuration, double renderDuration)
{
    Phase phase;
    // A fresh Phase is of kind Nothing, so the early returns make the caller draw nothing. This
    // one also protects count - 1 below.
    if (count == 0)
        return phase;
    // NaN, infinities and negative times all become 0, so the fmod and floor below work on a
    // finite number.
    double t = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    const double total = totalTime(count, imageDuration, renderDuration);
    // A short slideshow is not repeated: its last picture stays.
    if (total > 1 && t > total)
        t = std::fmod(t, total);
    // One period is a picture followed by its transition. With 3 pictures, 3.0 s and 0.8 s it is
    // 3.8 s: at 3.4 s, k is 0 and f is 3.4, which is 0.4 s into the transition from picture 0 to
    // 1, so progress is 0.5. At 11.0 s the time wraps to 0.4 s and picture 0 shows again.
    const double period = imageDuration + renderDuration;
    // Written as a negation so that a NaN period is turned away along with zero and negative ones;
    // dividing by any of these would give no usable index.
    if (!(period > 0) || !std::isfinite(period))
        return phase;
    // As a double: a tiny period would overflow an integer.
    const double k = std::floor(t / period);
    const double f = std::fmod(t, period);
    const size_t last = count - 1;
    // The comparison is made before the cast, so a huge k never reaches the conversion to size_t.
    // In a slideshow of 1 s or less, which does not wrap, this is also what holds the last
    // picture.
    const size_t index = k >= double(last) ? last : size_t(k);
    if (f <= imageDuration || index == last) {
        // Past the last picture no picture follows to pass into: the last one stays.
        phase.kind = Phase::Picture;
        phase.from = index;
        return phase;
    }
    // The index is below last here, so index + 1 is always a valid picture.
    phase.kind = Phase::Transition;
    phase.from = index;
    phase.to = index + 1;
    // The floor of 0.001 s keeps the divisor away from zero, and the clamp absorbs rounding at
    // either end.
    phase.progress
        = std::clamp(float((f - imageDuration) / std::max(renderDuration, 0.001)), 0.0f, 1.0f);
    return phase;
}

void BackgroundRenderData::drawInRect(const QRectF &rect)
{
    Q_UNUSED(rect)
}

void BackgroundRenderData::drawInRect(const QRectF &rect, DVDTime time)
{
    if (imageItemArray().empty())
        return;
    // The largest time stands for a still and must not be taken as a real moment, which would wrap
    // to an arbitrary picture.
    const DVDTime t = time == std::numeric_limits<DVDTime>::max() ? 0 : time;
    drawImageAtTime(double(t) / 1000000.0, rect);
}

std::shared_ptr<DLCustomDrawer> BackgroundRenderData::copyForDrawing() const
{
    // The list is copied but its items are shared, so the preview images are not duplicated. The
    // copy starts with its own mutex and no renderer, so drawing through it does not wait for a
    // frame of the original. A new setting that affects drawing has to be copied here too.
    auto copy = std::make_shared<BackgroundRenderData>();
    copy->setRenderName(renderName());
    copy->setEveryImageDuration(everyImageDuration());
    copy->setEveryRenderDuration(everyRenderDuration());
    copy->setUseRenderDurAsMenuDur(useRenderDurAsMenuDur());
    copy->setImageItemArray(imageItemArray());
    return copy;
}

void BackgroundRenderData::drawImageAtTime(double seconds, const QRectF &rect)
{
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    if (!context || rect.isEmpty())
        return;
    // One copy of the list serves both the count and the lookups, so the indexes of the phase stay
    // valid even if another thread replaces the list meanwhile.
    const PictureList pictures = imageItemArray();
    const Phase phase
        = phaseAtTime(seconds, pictures.size(), everyImageDuration(), everyRenderDuration());
    if (phase.kind == Phase::Picture) {
        drawFitted(*context, drawingForm(pictures[phase.from]->previewImage()), rect);
    } else if (phase.kind == Phase::Transition) {
        drawTransition(*context, drawingForm(pictures[phase.from]->previewImage()),
            drawingForm(pictures[phase.to]->previewImage()), phase.progress, rect);
    }
}

void BackgroundRenderData::drawTransition(Platform::GraphicsContext &context, const QImage &a,
    const QImage &b, double progress, const QRectF &rect)
{
    // The name is read once, so the renderer and the name stored beside it agree even if
    // renderName changes during the call.
    const QString name = renderName();
    const QSize size = rect.size().toSize();
    std::lock_guard lock(m_renderMutex);
    // The size is compared in whole pixels after rounding, so a fractional change that rounds to
    // the same size keeps the renderer. If none could be made, the pointer stays null and the next
    // frame tries again.
    if (!m_currentRender || m_currentRender->size() != size || m_currentRenderName != name) {
        // The object lets go of the old renderer before asking for the new one, so it does not
        // hold both at once.
        m_currentRender.reset();
        m_currentRender = TransitionQtzRenderer::initOffScreenWithSize(
            QSizeF(size), TransitionManager::manager().compositionForName(name));
        m_currentRenderName = name;
    }
    // When there is no renderer or it fails, the rectangle is left as it was and the previous
    // transition picture is not drawn.
    if (!m_currentRender || !m_currentRender->renderAtTime(progress, a, b, blackPicture()))
        return;
    // Drawn under the lock: the picture's pixels are the next frame's, and no copy of it
    // leaves this call, so no other thread still reads them when they are written again.
    m_currentRender->snapshotInto(m_transitionPicture);
    drawFitted(context, m_transitionPicture, rect);
}

double BackgroundRenderData::p_totalTime() const
{
    return totalTime(imageItemArray().size(), everyImageDuration(), everyRenderDuration());
}

void BackgroundRenderData::b_updateCurrentRenderWithNameOrSizeChanged()
{
    // Declared before the lock, so it is destroyed after the lock is released: the old renderer,
    // if this was its last owner, is torn down without holding up a thread that waits to draw.
    std::shared_ptr<TransitionQtzRenderer> dropped;
    std::lock_guard lock(m_renderMutex);
    std::swap(dropped, m_currentRender);
    m_currentRenderName.clear();
}

std::shared_ptr<TransitionQtzRenderer> BackgroundRenderData::currentRender() const
{
    std::lock_guard lock(m_renderMutex);
    return m_currentRender;
}

void BackgroundRenderData::setImageItemArray(PictureList pictures)
{
    // Drawing dereferences the entries without testing them, so nulls have to be removed here;
    // archived lists pass through this setter as well.
    std::erase(pictures, nullptr);
    m_imageItemArray.set(std::move(pictures));
}

const Platform::KeyValueTable &BackgroundRenderData::keyValueTable() const
{
    using B = BackgroundRenderData;
    // Built on the first call and shared by all objects; the base class's table is its parent.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<B>(QStringLiteral("renderName"), &B::renderName, &B::setRenderName)
              .property<B>(QStringLiteral("everyImageDuration"), &B::everyImageDuration,
                  &B::setEveryImageDuration)
              .property<B>(QStringLiteral("everyRenderDuration"), &B::everyRenderDuration,
                  &B::setEveryRenderDuration)
              .property<B>(QStringLiteral("useRenderDurAsMenuDur"), &B::useRenderDurAsMenuDur,
                  &B::setUseRenderDurAsMenuDur)
              .property<B>(
                  QStringLiteral("imageItemArray"), &B::imageItemArray, &B::setImageItemArray);
    return table;
}

QStringList BackgroundRenderData::allCoderKeys() const
{
    return { QStringLiteral("renderName"), QStringLiteral("everyImageDuration"),
        QStringLiteral("everyRenderDuration"), QStringLiteral("useRenderDurAsMenuDur"),
        QStringLiteral("imageItemArray") };
}

void BackgroundRenderData::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // The checks run after the fields are filled and stop at the first refusal, so a later check
    // does not run on an archive already turned down.
    if (!coder.failed()
        && ArchivedValues::checkMediaSeconds(
            coder, QStringLiteral("everyImageDuration"), everyImageDuration())
        && ArchivedValues::checkMediaSeconds(
            coder, QStringLiteral("everyRenderDuration"), everyRenderDuration()))
        ArchivedValues::checkListCount(
            coder, QStringLiteral("imageItemArray"), imageItemArray().size());
}

std::vector<Platform::ObjectPtr> BackgroundRenderData::ownedObjects() const
{
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, imageItemArray());
    return owned;
}
