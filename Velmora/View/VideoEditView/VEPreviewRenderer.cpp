/*
 * Scales a player frame into at most two images on a serial worker queue and hands them back on
 * the main thread. Each request raises a counter in a shared state, and a queued job compares its
 * own number with it before doing any work. Job and delivery hold that state weakly, so neither
 * goes on once the renderer has let it go.
 */
#include "View/VideoEditView/VEPreviewRenderer.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/Clip/PlayableClip.h"

#include <image/PlayableFrame.h>
#include <threads/MainThread.h>
#include <threads/SerialQueue.h>

namespace {

QImage renderInto(const Platform::CIImage &image, const QSizeF &size, const QSize &box)
{
    if (image.isNull() || image.isInfinite() || image.extent().isEmpty() || box.isEmpty())
        return {};
    const QRectF fit = CommonFunction::scaleRect(
        QRectF(QPointF(), size), QRectF(0, 0, box.width(), box.height()));
    // At least one pixel each way: 4000x2 fitted into 400x300 is 0.2 high, which would round to 0.
    const QSize pixels(qMax(1, qRound(fit.width())), qMax(1, qRound(fit.height())));
    return image.render(image.extent(), pixels);
}

} // namespace

VEPreviewRenderer::VEPreviewRenderer(Delivery delivery)
    : m_state(std::make_shared<State>())
    , m_queue(std::make_unique<Platform::SerialQueue>(QStringLiteral("video-edit-preview")))
{
    m_state->delivery = std::move(delivery);
}

VEPreviewRenderer::~VEPreviewRenderer()
{
    // Drains the worker; deliveries still queued find the state gone.
    m_queue.reset();
}

void VEPreviewRenderer::render(std::shared_ptr<PlayableFrame> frame,
    std::shared_ptr<PlayableClip> clip, int64_t time, QSize sourceBox, QSize editedBox)
{
    if (!frame)
        return;
    const uint64_t generation = ++m_state->latest;
    std::weak_ptr<State> weak = m_state;
    m_queue->async([weak, generation, frame = std::move(frame), clip = std::move(clip), time,
                       sourceBox, editedBox] {
        const auto state = weak.lock();
        // Tested once, at the start: a job already past this point finishes and is delivered even
        // if a newer request comes.
        if (!state || state->latest != generation)
            return;
        Picture picture;
        QSizeF display = frame->displaySize();
        if (display.width() < 1)
            display = frame->originSize();
        picture.displaySize = display;
        picture.outputSize = frame->outputSize();
        // Without an output size there is no edited picture, so the source is rendered even
        // unasked, into the edited box, to stand in for it.
        if (!sourceBox.isEmpty() || picture.outputSize.isEmpty())
            picture.source = renderInto(
                frame->currentCIImage(), display, sourceBox.isEmpty() ? editedBox : sourceBox);
        if (!editedBox.isEmpty() && !picture.outputSize.isEmpty()) {
            const Platform::CIImage edited
                = clip ? clip->editedImageOfFrame(*frame, time) : frame->currentEffectImage();
            picture.edited = renderInto(edited, picture.outputSize, editedBox);
        }
        Platform::MainThread::perform(
            [weak, generation, picture] {
                const auto alive = weak.lock();
                if (!alive)
                    return;
                ++alive->delivered;
                if (alive->delivery)
                    alive->delivery(picture);
            },
            false);
    });
}
