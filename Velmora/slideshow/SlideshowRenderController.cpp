/*
 * Turns slideshow times into frames. A set-up makes two renderers from the template: the index
 * composition tells which photos a time needs, and the main composition draws them. A frame
 * converts its time to template seconds, reloads the photo window when needed and takes a
 * snapshot, under the state lock. Play and seek requests travel through the serial queue and end
 * in the feedback, and a generation number makes renders queued before a cancel return undrawn.
 * Set-up and clear cancel before they take the state lock, because a running render needs that
 * lock to finish.
 */
#include "slideshow/SlideshowRenderController.h"

#include "AppExtention/VelmoraLog.h"
#include "slideshow/PhotoItem.h"
#include "slideshow/RenderController.h"
#include "slideshow/RenderItem.h"
#include "slideshow/SlideshowRenderer.h"
#include "slideshow/TolvaneRenderer.h"

#include <threads/SerialQueue.h>

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kImage = QStringLiteral("Image");
const QString kImages = QStringLiteral("Images");
const QString kPhotoRect = QStringLiteral("PhotoRect");
const QString kTime = QStringLiteral("Time");
const QString kCount = QStringLiteral("Count");
const QString kIndexs = QStringLiteral("Indexs");

// Template times beyond this are far past any slideshow's end; it keeps floor() in range.
constexpr double maxTemplateTime = 1e12;

} // namespace

// Shared with the queued renders: a render queued before the latest cancel finds the
// generation moved on and returns without touching the engine.
struct SlideshowRenderController::QueueState
{
    // Raised only by cancelAndWait; each queued render compares it with the value copied when it
    // was queued.
    std::atomic<uint64_t> generation { 0 };
};

SlideshowRenderController::SlideshowRenderController()
    : SlideshowRenderController(RenderController::sharedRenderController())
{
}

SlideshowRenderController::SlideshowRenderController(RenderController &library)
    : m_library(library)
    , m_queueState(std::make_shared<QueueState>())
    , m_renderQueue(std::make_unique<Platform::SerialQueue>(QStringLiteral("slideshow-render")))
{
}

SlideshowRenderController::~SlideshowRenderController()
{
    clear();
}

double SlideshowRenderController::templateTime(double slideshowTime, double metaRatio)
{
    // With a ratio of 2, slideshow second 10 is template second 5. A tiny ratio can make the
    // division overflow to infinity, which the clamp below turns into the limit.
    const double ratio = std::isfinite(metaRatio) && metaRatio > 0 ? metaRatio : 1.0;
    if (!std::isfinite(slideshowTime))
        return 0;
    return std::clamp(slideshowTime / ratio, -maxTemplateTime, maxTemplateTime);
}

bool SlideshowRenderController::needsPhotoRefresh(
    bool linearly, double templateTime, int64_t flushTime)
{
    // flushTime is a floored second: after a refresh at 3.7 it is 3, so linear play refreshes next
    // just past 4.0, not 4.7. The absolute value also catches a jump backwards.
    return !linearly || std::abs(templateTime - double(flushTime)) > 1;
}

std::pair<int64_t, int64_t> SlideshowRenderController::indexRange(const QVariant &indexs)
{
    // The start values are crossed, so with no accepted number no index lies between them. One
    // accepted number sets both ends: 2.9, 5 and -1 give (2, 5).
    int64_t first = std::numeric_limits<int64_t>::max(), last = 0;
    // A dictionary gives an empty list here, so its values are used next and its keys are ignored.
    QVariantList values = indexs.toList();
    if (values.isEmpty())
        values = indexs.toMap().values();
    for (const QVariant &value : values) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // The upper bound keeps the conversion to int64 below in range; a skipped value does not
        // spoil the others.
        if (!ok || !std::isfinite(number) || number < 0 || number > 1e15)
            continue;
        const auto index = int64_t(number);
        first = std::min(first, index);
        last = std::max(last, index);
    }
    return { first, last };
}

bool SlideshowRenderController::updatePhotoWindow(QVariantList &dictionaries,
    const std::vector<PhotoSource> &photos, const QSizeF &size, int64_t first, int64_t last)
{
    bool changed = false;
    // The shorter of the two lists limits the loop, so a window reaching past the last photo
    // matches nothing there.
    const size_t count = std::min(size_t(dictionaries.size()), photos.size());
    for (size_t j = 0; j < count; ++j) {
        QVariantMap dictionary = dictionaries[qsizetype(j)].toMap();
        const bool inside = int64_t(j) >= first && int64_t(j) <= last;
        const bool loaded = dictionary.contains(kImage);
        if (!inside && loaded) {
            // Drops this list's hold on the picture; the missing "Image" key marks the photo for
            // loading when the window returns to it.
            dictionaries[qsizetype(j)] = QVariantMap();
            changed = true;
        } else if (inside && !loaded && photos[j]) {
            const PhotoItem::SlideshowPicture picture = photos[j](size);
            // Leaves the entry empty and changed untouched, so the next refresh that has this
            // photo in its window tries it again.
            if (picture.image.isNull())
                continue;
            dictionary.insert(kImage, QVariant::fromValue(picture.image));
            if (!picture.photoRect.isEmpty())
                dictionary.insert(kPhotoRect, picture.photoRect);
            dictionaries[qsizetype(j)] = dictionary;
            changed = true;
        }
    }
    return changed;
}

void SlideshowRenderController::setup(Slideshow slideshow, const QSizeF &size, double time)
{
    setupFrom(std::move(slideshow), {}, size, time);
}

void SlideshowRenderController::setupFrom(
    Slideshow slideshow, std::weak_ptr<RenderItem> item, const QSizeF &size, double time)
{
    // Must come before modify: the running render takes the state lock in imageAtTime, so waiting
    // for it with the lock held would deadlock.
    cancelAndWait();
    m_state.modify([&](State &state) {
        clearState(state);
        state.renderItem = std::move(item);
        state.slideshow = std::move(slideshow);
        state.displaySize = size;

        // The slideshow keeps the template name it was saved with; a template the library
        // has lost (or never had) is drawn by the default one rather than not at all.
        state.templateName = state.slideshow.name;
        if (!m_library.informationOfName(state.templateName)) {
            const QString fallback = RenderController::defaultTemplateName();
            qCInfo(lcVelmora) << "slideshow template" << state.templateName << "not found; using"
                              << fallback;
            state.templateName = fallback;
        }
        const Platform::ValueMap information { { QStringLiteral("QuartzName"), state.templateName },
            { QStringLiteral("RenderingWidth"), size.width() },
            { QStringLiteral("RenderingHeight"), size.height() } };
        // Either renderer may be null, so each later use tests for it.
        state.slideshowRenderer = m_library.slideshowRendererWithInformation(information);
        state.indexsRenderer = m_library.indexsRenderWithInformation(information);

        const auto count = qsizetype(state.slideshow.photos.size());
        // The count stays the same until the next set-up, so it is given once, before refresh
        // first renders the index composition.
        if (state.indexsRenderer)
            state.indexsRenderer->setValueForInputKey(qlonglong(count), kCount);
        // One empty dictionary per photo keeps list positions equal to photo indexes; refresh
        // below fills those in the window.
        state.imageDics = QVariantList(count, QVariantMap());
        if (state.slideshowRenderer)
            state.slideshowRenderer->setBBeSharpen(true);
        state.renderTime = -1;
        state.flushTime = 0;
        refresh(state, time);
    });
}

void SlideshowRenderController::setupWith(
    const std::shared_ptr<RenderItem> &item, const QSizeF &size, double time)
{
    // A null item leaves this without photos, so the set-up succeeds and its frames are null.
    Slideshow slideshow;
    if (item) {
        slideshow.name = item->slideshowName();
        slideshow.metaRatio = item->slideshowMetaRatio();
        slideshow.duration = item->slideshowDuration();
        // The photos as they are now: the editor's Add and Sort change the item's list.
        for (const auto &photo : item->slideshowPhotoItems())
            slideshow.photos.push_back([photo](const QSizeF &displaySize) {
                return photo ? photo->slideshowPictureInSize(displaySize)
                             : PhotoItem::SlideshowPicture();
            });
    }
    setupFrom(std::move(slideshow), item, size, time);
}

std::shared_ptr<RenderItem> SlideshowRenderController::oRenderItem() const
{
    return stateField(&State::renderItem).lock();
}

void SlideshowRenderController::clear()
{
    cancelAndWait();
    m_state.modify(clearState);
}

void SlideshowRenderController::clearState(State &state)
{
    // oSlideshowRenderer hands out shared ownership, so a caller may keep the renderer alive after
    // the reset; clearing it first releases the photos in its inputs.
    if (state.slideshowRenderer)
        state.slideshowRenderer->clear();
    state.slideshowRenderer.reset();
    state.indexsRenderer.reset();
    state.renderItem.reset();
    state.slideshow = Slideshow();
    state.templateName.clear();
    // An empty list is also what makes frame() return a null image until the next set-up.
    state.imageDics.clear();
}

void SlideshowRenderController::refresh(State &state, double time)
{
    // Without an index renderer this stays invalid, which indexRange reads as an empty window, so
    // loaded photos are dropped.
    QVariant indexs;
    if (state.indexsRenderer) {
        state.indexsRenderer->setValueForInputKey(
            templateTime(time, state.slideshow.metaRatio), kTime);
        // The composition is driven by its "Time" input, not by renderer time; the input must be
        // set before this render and the output read after it.
        state.indexsRenderer->renderAtTime(0);
        indexs = state.indexsRenderer->valueForOutputKey(kIndexs);
    }
    const auto [first, last] = indexRange(indexs);
    // The window is updated even without a main renderer. The list is handed over only when an
    // entry changed.
    if (updatePhotoWindow(state.imageDics, state.slideshow.photos, state.displaySize, first, last)
        && state.slideshowRenderer)
        state.slideshowRenderer->setValueForInputKey(state.imageDics, kImages);
}

void SlideshowRenderController::updateImagesContentAtTime(double time)
{
    // Leaves flushTime alone, so the next linear frame still measures from the last refresh made
    // by a frame.
    m_state.modify([time](State &state) { refresh(state, time); });
}

Platform::CIImage SlideshowRenderController::imageAtTime(double time)
{
    return imageAtTime(time, true);
}

Platform::CIImage SlideshowRenderController::imageAtTime(double time, bool linearly)
{
    return m_state.modify([&](State &state) { return frame(state, time, linearly); });
}

Platform::CIImage SlideshowRenderController::frame(State &state, double time, bool linearly)
{
    if (state.imageDics.isEmpty())
        return {};
    state.renderTime = time;
    const double m = templateTime(time, state.slideshow.metaRatio);
    if (needsPhotoRefresh(linearly, m, state.flushTime)) {
        // Rounds down for negative times too: -0.5 gives -1.
        state.flushTime = int64_t(std::floor(m));
        // Takes the slideshow time, not m: refresh converts it itself, and passing m would divide
        // by the ratio twice.
        refresh(state, time);
    }
    if (!state.slideshowRenderer)
        return {};
    return state.slideshowRenderer->snapshotCIImageAtTime(m);
}

void SlideshowRenderController::playAtTime(double time)
{
    // Changes at the request, while renderTime changes only when a frame is drawn, so the two
    // differ while a render waits.
    m_currentTime = time;
    queueRender(time, true);
}

void SlideshowRenderController::seekAtTime(double time)
{
    m_currentTime = time;
    queueRender(time, false);
}

void SlideshowRenderController::queueRender(double time, bool linearly)
{
    // Read on the caller's thread; read inside the task, it would always match and no cancel would
    // be noticed.
    const uint64_t generation = m_queueState->generation.load();
    m_renderQueue->async([this, state = m_queueState, generation, time, linearly] {
        if (state->generation.load() == generation)
            render(time, linearly);
    });
}

void SlideshowRenderController::render(double time, bool linearly)
{
    // Works on a copy, so a feedback replaced during a render takes effect from the next one.
    // Without a feedback nothing is drawn.
    const FeedBack feedback = m_feedback.get();
    if (!feedback)
        return;
    // Takes the flag and tests it in one step; it stays false until the feedback has returned.
    if (!m_enableFlag.exchange(false))
        return;
    // The flag comes back even when the feedback throws (the queue logs and drops that).
    struct Enable
    {
        SlideshowRenderController *engine;
        ~Enable() { engine->m_enableFlag.set(true); }
    } enable { this };
    // The state lock is released when this returns, so the feedback may itself ask the engine for
    // state or a frame. A null frame is passed on too.
    const Platform::CIImage frame = imageAtTime(time, linearly);
    feedback(frame);
}

void SlideshowRenderController::setBlkFeedBack(FeedBack feedback)
{
    m_feedback.set(std::move(feedback));
}

void SlideshowRenderController::cancelAndWait()
{
    // Raised before the flush, so waiting renders return at once instead of each drawing a frame
    // first.
    ++m_queueState->generation;
    m_renderQueue->flush();
}

double SlideshowRenderController::duration() const
{
    // Reads the one number under the lock; stateField would copy the whole slideshow with its
    // photo sources.
    return m_state.read([](const State &state) { return state.slideshow.duration; });
}

bool SlideshowRenderController::bEnableFlag() const
{
    return m_enableFlag.get();
}

std::shared_ptr<SlideshowRenderer> SlideshowRenderController::oSlideshowRenderer() const
{
    return stateField(&State::slideshowRenderer);
}

std::shared_ptr<TolvaneRenderer> SlideshowRenderController::oIndexsRenderer() const
{
    return stateField(&State::indexsRenderer);
}

QVariantList SlideshowRenderController::mtAryImageDics() const
{
    // The copy is a snapshot: later refreshes change the engine's list, not this one.
    return stateField(&State::imageDics);
}

size_t SlideshowRenderController::photoCount() const
{
    return m_state.read([](const State &state) { return state.slideshow.photos.size(); });
}

QString SlideshowRenderController::templateName() const
{
    return stateField(&State::templateName);
}

double SlideshowRenderController::dRenderTime() const
{
    // -1 from a set-up until its first frame; clear leaves the last value.
    return stateField(&State::renderTime);
}

int64_t SlideshowRenderController::iFlushTime() const
{
    return stateField(&State::flushTime);
}

QSizeF SlideshowRenderController::szDisplaySize() const
{
    return stateField(&State::displaySize);
}
