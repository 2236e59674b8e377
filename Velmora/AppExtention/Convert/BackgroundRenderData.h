#pragma once

#include <core/CodingBase.h>
#include <disc/DLCustomDrawer.h>
#include <threads/Guarded.h>

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class BackPictureItem;
class TransitionQtzRenderer;

namespace Platform {
class GraphicsContext;
}

// A menu page's animated background (its menu_drawer): the user's pictures one after
// another, each shown for everyImageDuration and joined to the next by the transition
// renderName of the transition catalogue over everyRenderDuration. It is archived with its
// page; the transition renderer is not.
//
// The renderer is made when a transition is first drawn, at the size of the rectangle drawn
// into, and made again when that size or renderName changes; so the slideshow draws the
// same whether or not the menu editor shows a page.
//
// Threads: fields are atomic or guarded. The editor draws the slideshow on the main thread
// and production on its own; the renderer draws one frame at a time under the object's
// render lock, which is held from the frame's inputs to its snapshot.
class BackgroundRenderData : public CodingBase, public DLCustomDrawer
{
public:
    using PictureList = std::vector<std::shared_ptr<BackPictureItem>>;

    // What the slideshow shows at a time: one picture, or a transition from one picture to
    // the next at a progress of 0 to 1.
    struct Phase
    {
        enum Kind { Nothing, Picture, Transition };
        Kind kind = Nothing;
        size_t from = 0; // the picture shown, or the one leaving
        size_t to = 0; // the picture arriving
        double progress = 0;
        bool operator==(const Phase &) const = default;
    };

    // No pictures, no transition, 0 s.
    BackgroundRenderData();
    ~BackgroundRenderData() override;

    // What a page without a drawer is given: the catalogue's first transition, 3.0 s per
    // picture, 0.8 s per transition, the menu as long as the slideshow, no pictures.
    static std::shared_ptr<BackgroundRenderData> defaultDrawer();

    // n x imageDuration + (n - 1) x renderDuration seconds for n pictures; 0 for none.
    static double totalTime(size_t count, double imageDuration, double renderDuration);
    // The phase at a time in seconds (a negative or non-finite one counts as 0). A time past
    // a total above 1 s starts again from the first picture; with a total of 1 s or less the
    // last picture stays. Nothing without pictures or with a period of 0.
    static Phase phaseAtTime(
        double seconds, size_t count, double imageDuration, double renderDuration);

    // Nothing: the still background is drawn by the page.
    void drawInRect(const QRectF &rect) override;
    // The slideshow at a time of the menu video (microseconds; the largest value, a still,
    // counts as 0) into the rectangle of the current graphics context.
    void drawInRect(const QRectF &rect, DVDTime time) override;
    // The same settings and pictures, with a renderer of its own.
    std::shared_ptr<DLCustomDrawer> copyForDrawing() const override;
    // The slideshow's picture at a time in seconds, fitted into the rectangle keeping its
    // proportions and centred; nothing without pictures.
    void drawImageAtTime(double seconds, const QRectF &rect);
    // totalTime of the pictures: the menu's length when useRenderDurAsMenuDur.
    double p_totalTime() const;
    // Drops the renderer, so that the next transition drawn makes one for renderName at the
    // size it is drawn. The main window calls it when the menu editor shows another page or
    // switches the aspect, the background dialog when it applies its settings.
    void b_updateCurrentRenderWithNameOrSizeChanged();

    bool useRenderDurAsMenuDur() const { return m_useRenderDurAsMenuDur; }
    void setUseRenderDurAsMenuDur(bool v) { m_useRenderDurAsMenuDur = v; }
    QString renderName() const { return m_renderName.get(); }
    void setRenderName(const QString &name) { m_renderName.set(name); }
    // The renderer of the last transition drawn; null before the first one, after
    // b_updateCurrentRenderWithNameOrSizeChanged, and when renderName has no composition.
    // For reading its size; drawing through it is the object's own.
    std::shared_ptr<TransitionQtzRenderer> currentRender() const;
    double everyImageDuration() const { return m_everyImageDuration; } // seconds
    void setEveryImageDuration(double seconds) { m_everyImageDuration = seconds; }
    double everyRenderDuration() const { return m_everyRenderDuration; } // seconds
    void setEveryRenderDuration(double seconds) { m_everyRenderDuration = seconds; }
    PictureList imageItemArray() const { return m_imageItemArray.get(); }
    // Null entries are dropped.
    void setImageItemArray(PictureList pictures);

    const Platform::KeyValueTable &keyValueTable() const override;
    // "renderName", "everyImageDuration", "everyRenderDuration", "useRenderDurAsMenuDur",
    // "imageItemArray".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    // Refuses durations outside 0 to 100 hours and a longer list than a project holds.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    // The transition from a to b at progress, made at rect's size and drawn into it; nothing
    // when no renderer can be made for it.
    void drawTransition(Platform::GraphicsContext &context, const QImage &a, const QImage &b,
        double progress, const QRectF &rect);

    std::atomic<bool> m_useRenderDurAsMenuDur { false };
    Platform::Guarded<QString> m_renderName;
    std::atomic<double> m_everyImageDuration { 0 };
    std::atomic<double> m_everyRenderDuration { 0 };
    Platform::Guarded<PictureList> m_imageItemArray;

    mutable std::mutex m_renderMutex; // guards the renderer, what it was made for, its use
    std::shared_ptr<TransitionQtzRenderer> m_currentRender;
    QString m_currentRenderName;
    // The last transition picture, its pixels the next one's (drawn under the lock).
    QImage m_transitionPicture;
};
