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
#include <set>
#include <thread>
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

// A moving excerpt that notes each time asked of it and the thread that asked; what it
// shows is its kind's (pictureAt).
class NotedExcerpt : public ExcerptFrameSource
{
public:
    struct Ask
    {
        int64_t time;
        std::thread::id thread;
    };

    explicit NotedExcerpt(int64_t duration)
        : m_duration(duration)
    {
    }
    int64_t duration() const override { return m_duration; }
    Platform::CIImage ciImageAtTime(int64_t time) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_asks.push_back({ time, std::this_thread::get_id() });
        }
        return pictureAt(time);
    }
    std::vector<Ask> asks() const
    {
        std::lock_guard lock(m_mutex);
        return m_asks;
    }
    std::vector<int64_t> times() const
    {
        std::vector<int64_t> times;
        for (const Ask &ask : asks())
            times.push_back(ask.time);
        return times;
    }
    std::set<std::thread::id> threads() const
    {
        std::set<std::thread::id> threads;
        for (const Ask &ask : asks())
            threads.insert(ask.thread);
        return threads;
    }

protected:
    virtual Platform::CIImage pictureAt(int64_t time) const = 0;

private:
    const int64_t m_duration;
    mutable std::mutex m_mutex;
    std::vector<Ask> m_asks;
};

// Clips of a given length showing one colour (in frames whose extent starts at origin).
class SolidExcerpt : public NotedExcerpt
{
public:
    SolidExcerpt(int64_t duration, const QColor &colour, const QPointF &origin = {})
        : NotedExcerpt(duration)
        , m_frame(Platform::CIImage::fromQImage(filled(colour, 64, 36))
                      .translated(origin.x(), origin.y()))
    {
    }

protected:
    Platform::CIImage pictureAt(int64_t) const override { return m_frame; }

private:
    const Platform::CIImage m_frame;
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

// A moving excerpt of a 25 fps clip whose grey level tells the frame it was asked for
// (greyOf).
class TimedExcerpt : public NotedExcerpt
{
public:
    static constexpr int64_t kFrame = 40000; // microseconds

    explicit TimedExcerpt(int64_t duration = 60000000)
        : NotedExcerpt(duration)
    {
    }
    static int greyOf(int64_t time) { return int(time / kFrame * 9 % 256); }

protected:
    Platform::CIImage pictureAt(int64_t time) const override
    {
        const int grey = greyOf(time);
        return Platform::CIImage::fromQImage(filled(QColor(grey, grey, grey), 64, 36));
    }
};

} // namespace MenuFixtures
