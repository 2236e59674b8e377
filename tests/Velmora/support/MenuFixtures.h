#pragma once

// Stand-ins the menu page and menu item tests share: a button of a given picture, a frame
// without pictures, a moving excerpt that shows one colour and notes what it was asked for,
// an animated background that fills one colour, and the open project's disc root set for a
// test.

#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/ExcerptFrameSource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>

#include <archive/Object.h>
#include <disc/DLCustomDrawer.h>
#include <graphics/GraphicsContext.h>
#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryFrameResource.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace MenuFixtures {

inline QImage filled(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// A button whose picture is given.
class PictureButton : public DVDLibraryButtonResource
{
public:
    explicit PictureButton(QImage picture)
        : m_picture(std::move(picture))
    {
    }
    QImage image() const override { return m_picture; }

private:
    QImage m_picture;
};

// A frame whose pictures cannot be read: a framed item shows its black shape alone.
inline std::shared_ptr<DVDLibraryFrameResource> emptyFrame()
{
    auto frame = std::make_shared<DVDLibraryFrameResource>();
    frame->setName(QStringLiteral("none"));
    frame->setFrame(QStringLiteral("frames/none-frame.png"));
    frame->setMask(QStringLiteral("frames/none-mask.png"));
    return frame;
}

// Clips of a given length showing one colour (in frames whose extent starts at origin);
// notes every time asked for.
class SolidExcerpt : public ExcerptFrameSource
{
public:
    SolidExcerpt(int64_t duration, const QColor &colour, const QPointF &origin = {})
        : m_duration(duration)
        , m_frame(Platform::CIImage::fromQImage(filled(colour, 64, 36))
                      .translated(origin.x(), origin.y()))
    {
    }
    int64_t duration() const override { return m_duration; }
    Platform::CIImage ciImageAtTime(int64_t time) override
    {
        std::lock_guard lock(m_mutex);
        m_times.push_back(time);
        return m_frame;
    }
    std::vector<int64_t> times() const
    {
        std::lock_guard lock(m_mutex);
        return m_times;
    }

private:
    const int64_t m_duration;
    const Platform::CIImage m_frame;
    mutable std::mutex m_mutex;
    std::vector<int64_t> m_times;
};

// An animated background that fills what it is given with one colour and counts its calls.
class SolidDrawer : public Platform::Object, public DLCustomDrawer
{
public:
    explicit SolidDrawer(const QColor &colour)
        : m_colour(colour)
    {
    }
    void drawInRect(const QRectF &rect) override { drawInRect(rect, 0); }
    void drawInRect(const QRectF &rect, DVDTime time) override
    {
        ++calls;
        lastTime = time;
        lastRectWidth = rect.width();
        if (auto *context = Platform::GraphicsContext::current())
            if (QPainter *painter = context->painter())
                painter->fillRect(rect, m_colour);
    }

    std::atomic<int> calls { 0 };
    std::atomic<DVDTime> lastTime { -1 };
    std::atomic<double> lastRectWidth { 0 };

private:
    const QColor m_colour;
};

// The open project's disc root while it lives, of that aspect; the one before afterwards.
class ProjectAspect
{
public:
    explicit ProjectAspect(int64_t aspect)
        : m_before(ControllerFunction::appDelegate().dvd())
    {
        auto dvd = std::make_shared<DVDResource>();
        dvd->setAspectType(aspect);
        ControllerFunction::appDelegate().setDvd(dvd);
    }
    ~ProjectAspect() { ControllerFunction::appDelegate().setDvd(m_before); }
    void set(int64_t aspect) { ControllerFunction::appDelegate().dvd()->setAspectType(aspect); }

private:
    std::shared_ptr<DVDResource> m_before;
};

} // namespace MenuFixtures
