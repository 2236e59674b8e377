#include "slideshow/SlideshowRenderController.h"
#include "TestSupport.h"
#include "slideshow/PhotoItem.h"
#include "slideshow/RenderController.h"
#include "slideshow/RenderItem.h"
#include "slideshow/SlideshowItem.h"
#include "slideshow/SlideshowRenderer.h"
#include "slideshow/TolvaneRenderer.h"
#include "support/SlideshowFixtures.h"

#include <graphics/ImageKernels.h>

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Engine = SlideshowRenderController;
using SlideshowFixtures::slideshowOf;

namespace {

RenderController &shipped()
{
    static RenderController library(SlideshowFixtures::shippedPlugin());
    return library;
}

const QSizeF small(64, 48);

// Which photos hold a picture.
std::vector<int> loaded(const Engine &engine)
{
    std::vector<int> indexes;
    const QVariantList dics = engine.mtAryImageDics();
    for (qsizetype j = 0; j < dics.size(); ++j)
        if (dics[j].toMap().contains("Image"))
            indexes.push_back(int(j));
    return indexes;
}

double indexTime(const Engine &engine)
{
    return engine.oIndexsRenderer()->valueForInputKey("Time").toDouble();
}

// A gate a render waits at until the test opens it.
class Gate
{
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    bool waitForArrival()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_arrived; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_open = false;
};

// Frames handed to the feedback, in order.
struct Received
{
    std::mutex mutex;
    std::vector<QImage> frames;
    void add(const Platform::CIImage &frame)
    {
        std::lock_guard lock(mutex);
        frames.push_back(SlideshowFixtures::pictureOf(frame));
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

// Queues one render at time and waits until its frame has arrived.
bool renderOnce(Engine &engine, Received &received, double time, bool seek)
{
    std::promise<void> done;
    std::future<void> arrived = done.get_future();
    engine.setBlkFeedBack([&](const Platform::CIImage &frame) {
        received.add(frame);
        done.set_value();
    });
    if (seek)
        engine.seekAtTime(time);
    else
        engine.playAtTime(time);
    const bool ok = arrived.wait_for(10s) == std::future_status::ready;
    engine.cancelAndWait();
    engine.setBlkFeedBack({});
    return ok;
}

} // namespace

TEST(SlideshowRenderController, slideshowTimeMapsToTemplateTimeByTheSpeedFactor)
{
    // 10 s per photo on a template of NormalDuration 5: speed factor 2, half speed.
    EXPECT_DOUBLE_EQ(Engine::templateTime(6, 10.0 / 5.0), 3);
    EXPECT_DOUBLE_EQ(Engine::templateTime(6, 1), 6);
    // A speed factor that cannot be used counts as 1 (a template without NormalDuration
    // made it infinite, a per-photo time of 0 made it 0).
    for (const double bad : { 0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity() })
        EXPECT_DOUBLE_EQ(Engine::templateTime(6, bad), 6) << bad;
    EXPECT_DOUBLE_EQ(Engine::templateTime(std::nan(""), 2), 0);

    Engine engine(shipped());
    engine.setup(slideshowOf("Cube New.qtz", 3, 2), small, 0);
    ASSERT_TRUE(engine.imageAtTime(6).extent().size() == QSizeF(64, 48));
    EXPECT_DOUBLE_EQ(engine.oSlideshowRenderer()->valueForInputKey("Time").toDouble(), 3);
    EXPECT_DOUBLE_EQ(engine.dRenderTime(), 6);
}

TEST(SlideshowRenderController, linearPlayRefreshesThePhotosOnlyPastASecondFromTheLastRefresh)
{
    struct Case
    {
        bool linearly;
        double time;
        int64_t flush;
        bool refresh;
    };
    const Case cases[] = {
        { true, 0.0, 0, false },
        { true, 0.5, 0, false },
        { true, 0.9, 0, false },
        { true, 1.0, 0, false },
        { true, 1.01, 0, true },
        { true, 2.5, 0, true },
        { true, 2.5, 2, false },
        { true, -1.5, 0, true },
        { false, 0.0, 0, true }, // seeking always refreshes
        { false, 2.5, 2, true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Engine::needsPhotoRefresh(c.linearly, c.time, c.flush), c.refresh)
            << c.linearly << " " << c.time << " " << c.flush;

    Engine engine(shipped());
    engine.setup(slideshowOf("Cube New.qtz", 6), small, 0);
    EXPECT_EQ(engine.iFlushTime(), 0);
    EXPECT_DOUBLE_EQ(engine.dRenderTime(), -1);
    for (const double t : { 0.0, 0.5, 0.9, 1.0 }) {
        EXPECT_TRUE(!engine.imageAtTime(t).isNull());
        EXPECT_EQ(engine.iFlushTime(), 0);
        EXPECT_DOUBLE_EQ(indexTime(engine), 0) << t; // the window of the set-up
    }
    engine.imageAtTime(2.5);
    EXPECT_EQ(engine.iFlushTime(), 2);
    EXPECT_DOUBLE_EQ(indexTime(engine), 2.5);
}

TEST(SlideshowRenderController, seekingRefreshesThePhotosEvenAtTheSameTime)
{
    // Photo 0 cannot be prepared the first time it is asked for.
    auto attempts = std::make_shared<std::atomic<int>>(0);
    Engine::Slideshow slideshow = slideshowOf("Cube New.qtz", 4);
    const auto good = slideshow.photos[0];
    slideshow.photos[0] = [good, attempts](const QSizeF &size) {
        return ++*attempts == 1 ? PhotoItem::SlideshowPicture() : good(size);
    };
    Engine engine(shipped());
    engine.setup(slideshow, small, 0.2);
    EXPECT_EQ(loaded(engine), std::vector<int>({})); // failed: left empty, tried again later
    engine.imageAtTime(0.2, true);
    EXPECT_EQ(*attempts, 1);
    EXPECT_EQ(loaded(engine), std::vector<int>({}));
    engine.imageAtTime(0.2, false);
    EXPECT_EQ(*attempts, 2);
    EXPECT_EQ(loaded(engine), std::vector<int>({ 0 }));
}

TEST(SlideshowRenderController, theIndexRangeIsTheSmallestAndLargestIndex)
{
    using Range = std::pair<int64_t, int64_t>;
    EXPECT_EQ(Engine::indexRange(QVariantMap { { "0", 3 }, { "1", 5 } }), Range(3, 5));
    EXPECT_EQ(Engine::indexRange(QVariantList { 7, 2, 4.0 }), Range(2, 7));
    EXPECT_EQ(
        Engine::indexRange(QVariantMap { { "a", "x" }, { "b", -1 }, { "c", 1 } }), Range(1, 1));
    EXPECT_EQ(Engine::indexRange(QVariant()),
        Range(std::numeric_limits<int64_t>::max(), 0)); // names none: an empty window
}

TEST(SlideshowRenderController, thePhotoWindowIsTheRunFromTheSmallestToTheLargestIndex)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto slideshow = slideshowOf("Cube New.qtz", 8, 1, calls);
    QVariantList dics(8, QVariantMap());
    const auto [first, last] = Engine::indexRange(QVariantMap { { "0", 3 }, { "1", 5 } });
    EXPECT_TRUE(Engine::updatePhotoWindow(dics, slideshow.photos, small, first, last));
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(dics[j].toMap().contains("Image"), j >= 3 && j <= 5) << j;
    EXPECT_EQ(*calls, 3);
    // The same window again: nothing to do.
    EXPECT_FALSE(Engine::updatePhotoWindow(dics, slideshow.photos, small, 3, 5));
    EXPECT_EQ(*calls, 3);
    // Moving on releases what the window left and loads only what it gained.
    EXPECT_TRUE(Engine::updatePhotoWindow(dics, slideshow.photos, small, 5, 6));
    EXPECT_EQ(*calls, 4);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(dics[j].toMap().contains("Image"), j == 5 || j == 6) << j;
    // An empty window releases everything.
    const auto none = Engine::indexRange(QVariantMap());
    EXPECT_TRUE(Engine::updatePhotoWindow(dics, slideshow.photos, small, none.first, none.second));
    for (int j = 0; j < 8; ++j)
        EXPECT_FALSE(dics[j].toMap().contains("Image")) << j;
}

TEST(SlideshowRenderController, theEngineLoadsThePhotosItsIndexCompositionNames)
{
    const QString plugin = TestSupport::freshFolder("engine-index");
    SlideshowFixtures::writeTemplate(plugin, "Quick",
        { { "QuartzName", "Quick.qtz" }, { "QuartzIndex", "Quick Index.qtz" },
            { "NormalDuration", 1.0 } },
        { { "PhotoDuration", 1.0 }, { "TransitionDuration", 0.5 } });
    RenderController library(plugin);
    Engine engine(library);
    // At 3.6 the index names 3 (now), 4 (from 4) and 5 (its transition starts at 4.5).
    engine.setup(slideshowOf("Quick.qtz", 8), small, 3.6);
    EXPECT_EQ(loaded(engine), std::vector<int>({ 3, 4, 5 }));
    engine.imageAtTime(0.1, false);
    EXPECT_EQ(loaded(engine), std::vector<int>({ 0, 1 }));
    // What the main composition received is the engine's array.
    EXPECT_EQ(
        engine.oSlideshowRenderer()->valueForInputKey("Images").toList(), engine.mtAryImageDics());
}

TEST(SlideshowRenderController, withoutPhotosOrSetUpEveryFrameIsNull)
{
    Engine engine(shipped());
    EXPECT_TRUE(engine.imageAtTime(1).isNull()); // not set up
    engine.setup(slideshowOf("Cube New.qtz", 0), small, 0);
    EXPECT_TRUE(engine.imageAtTime(1).isNull());
    Received received;
    ASSERT_TRUE(renderOnce(engine, received, 1, false));
    ASSERT_EQ(received.count(), 1u);
    EXPECT_TRUE(received.frames[0].isNull());
    // A zero size makes no renderer: no frames either.
    engine.setup(slideshowOf("Cube New.qtz", 3), QSizeF(0, 480), 0);
    EXPECT_FALSE(engine.oSlideshowRenderer());
    EXPECT_TRUE(engine.imageAtTime(1).isNull());
    engine.clear();
    EXPECT_EQ(engine.photoCount(), 0u);
    EXPECT_TRUE(engine.imageAtTime(1).isNull());
}

TEST(SlideshowRenderController, aTemplateTheLibraryLacksIsDrawnByTheDefaultOne)
{
    Engine engine(shipped());
    engine.setup(slideshowOf("Long Gone.qtz", 3), small, 0);
    EXPECT_EQ(engine.templateName(), "Cube New.qtz");
    EXPECT_FALSE(engine.imageAtTime(1).isNull());
    EXPECT_EQ(loaded(engine), std::vector<int>({ 0 }));
}

TEST(SlideshowRenderController, setUpCopiesTheSlideshowAndKeepsItsLength)
{
    Engine::Slideshow slideshow = slideshowOf("Push.qtz", 5);
    slideshow.duration = 27.5;
    Engine engine(shipped());
    engine.setup(slideshow, small, 0);
    // The editor's later Add and Sort change its own list, not the engine's.
    slideshow.photos.clear();
    slideshow.duration = 0;
    EXPECT_EQ(engine.photoCount(), 5u);
    EXPECT_DOUBLE_EQ(engine.duration(), 27.5);
    EXPECT_FALSE(engine.imageAtTime(21).isNull()); // the last photo's time, still there
    EXPECT_EQ(engine.szDisplaySize(), small);
    EXPECT_TRUE(engine.oSlideshowRenderer()->bBeSharpen());
}

TEST(SlideshowRenderController, setUpWithASlideshowTakesItsPhotosAsTheyAreThen)
{
    PhotoItem::updateAppTempPath(TestSupport::freshFolder("engine-setup-with/work"));
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths << SlideshowFixtures::resourcesDir() + QStringLiteral("/Preview%1.png").arg(i);
    const auto item = RenderItem::renderItemWithPhotoPaths(paths);
    ASSERT_EQ(item->mtAryPhotoItems().size(), 4u);
    ASSERT_EQ(item->slideshowName(), "Cube New.qtz");
    item->oSlideshowItem()->setDDuration(10); // twice the template's 5 s
    const QSizeF size(160, 120);

    Engine engine(shipped());
    engine.setupWith(item, size, 0);
    EXPECT_EQ(engine.oRenderItem(), item);
    EXPECT_EQ(engine.photoCount(), 4u);
    EXPECT_EQ(engine.templateName(), "Cube New.qtz");
    EXPECT_DOUBLE_EQ(engine.duration(), item->slideshowDuration());
    EXPECT_DOUBLE_EQ(engine.duration(), 40.0);
    EXPECT_EQ(engine.szDisplaySize(), size);
    // Each loaded photo is the photo's own preparation at the display size.
    const std::vector<int> first = loaded(engine);
    ASSERT_FALSE(first.empty());
    for (const int j : first) {
        const auto picture
            = engine.mtAryImageDics()[j].toMap().value("Image").value<Platform::CIImage>();
        EXPECT_EQ(SlideshowFixtures::largestDifference(SlideshowFixtures::pictureOf(picture),
                      SlideshowFixtures::pictureOf(
                          item->mtAryPhotoItems()[size_t(j)]->slideshowCIImageInSize(size))),
            0)
            << j;
    }
    // The speed factor: slideshow time 6 s is template time 3 s.
    ASSERT_FALSE(engine.imageAtTime(6, false).isNull());
    EXPECT_DOUBLE_EQ(indexTime(engine), 3.0);

    // The same frames as a set-up with the same slideshow given by hand.
    Engine byHand(shipped());
    Engine::Slideshow slideshow;
    slideshow.name = "Cube New.qtz";
    slideshow.metaRatio = 2;
    slideshow.duration = 40;
    for (const auto &photo : item->mtAryPhotoItems())
        slideshow.photos.push_back(
            [photo](const QSizeF &display) { return photo->slideshowCIImageInSize(display); });
    byHand.setup(slideshow, size, 0);
    for (const double t : { 0.5, 7.5, 21.0, 39.0 })
        EXPECT_EQ(SlideshowFixtures::largestDifference(
                      SlideshowFixtures::pictureOf(engine.imageAtTime(t)),
                      SlideshowFixtures::pictureOf(byHand.imageAtTime(t))),
            0)
            << t;

    // The editor's Add and Sort change the item's list, not the engine's.
    const QImage before = SlideshowFixtures::pictureOf(engine.imageAtTime(0.5, false));
    RenderItem::PhotoList reversed = item->mtAryPhotoItems();
    std::reverse(reversed.begin(), reversed.end());
    item->setMtAryPhotoItems(reversed);
    item->addPhotoPaths({ paths[0] });
    EXPECT_EQ(engine.photoCount(), 4u);
    EXPECT_EQ(SlideshowFixtures::largestDifference(
                  SlideshowFixtures::pictureOf(engine.imageAtTime(0.5, false)), before),
        0);
    // Until the next set-up.
    engine.setupWith(item, size, 0);
    EXPECT_EQ(engine.photoCount(), 5u);
    EXPECT_GT(SlideshowFixtures::largestDifference(
                  SlideshowFixtures::pictureOf(engine.imageAtTime(0.5, false)), before),
        0);

    // One photo is shown twice; no item gives an empty engine.
    auto single = RenderItem::renderItemWithPhotoPaths({ paths[1] });
    engine.setupWith(single, size, 0);
    EXPECT_EQ(engine.photoCount(), 2u);
    EXPECT_FALSE(engine.imageAtTime(1).isNull());
    engine.setupWith(nullptr, size, 0);
    EXPECT_FALSE(engine.oRenderItem());
    EXPECT_EQ(engine.photoCount(), 0u);
    EXPECT_TRUE(engine.imageAtTime(1).isNull());

    // The item is not owned: once its owner lets go, the engine no longer names it.
    engine.setupWith(single, size, 0);
    EXPECT_EQ(engine.oRenderItem(), single);
    engine.clear();
    EXPECT_FALSE(engine.oRenderItem());
    engine.setupWith(single, size, 0);
    const std::weak_ptr<RenderItem> gone = single;
    single.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(engine.oRenderItem());
    EXPECT_EQ(engine.photoCount(), 2u); // its photos, as they were, stay
}

// The editor sets up from the main thread and from its own queue: whichever set-up comes
// last, the engine names the item whose photos it holds.
TEST(SlideshowRenderController, concurrentSetUpsKeepTheItemWithItsPhotos)
{
    PhotoItem::updateAppTempPath(TestSupport::freshFolder("engine-setup-race/work"));
    const QString photo = SlideshowFixtures::resourcesDir() + QStringLiteral("/Preview0.png");
    const auto two = RenderItem::renderItemWithPhotoPaths({ photo, photo });
    const auto three = RenderItem::renderItemWithPhotoPaths({ photo, photo, photo });
    ASSERT_EQ(two->slideshowPhotoItems().size(), 2u);
    ASSERT_EQ(three->slideshowPhotoItems().size(), 3u);
    const QSizeF tiny(16, 12);
    Engine engine(shipped());
    for (int round = 0; round < 40; ++round) {
        std::thread a([&] { engine.setupWith(two, tiny, 0); });
        std::thread b([&] { engine.setupWith(three, tiny, 0); });
        a.join();
        b.join();
        const auto named = engine.oRenderItem();
        ASSERT_TRUE(named == two || named == three) << round;
        ASSERT_EQ(engine.photoCount(), named->slideshowPhotoItems().size()) << round;
    }
    // A plain set-up after an item's names none.
    std::thread([&] { engine.setup(Engine::Slideshow(), tiny, 0); }).join();
    EXPECT_FALSE(engine.oRenderItem());
}

TEST(SlideshowRenderController, queuedRendersRunOneAtATimeInTheOrderAsked)
{
    Engine engine(shipped()), reference(shipped());
    engine.setup(slideshowOf("Pan and Zoom.qtz", 4), small, 0);
    reference.setup(slideshowOf("Pan and Zoom.qtz", 4), small, 0);
    Gate gate;
    Received received;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    engine.setBlkFeedBack([&](const Platform::CIImage &frame) {
        if (running.fetch_add(1) != 0)
            overlapped = true;
        if (received.count() == 0)
            gate.wait(); // the first render takes long while the others queue up
        EXPECT_FALSE(engine.bEnableFlag()); // a render is under way
        received.add(frame);
        running.fetch_sub(1);
    });
    std::vector<double> times;
    for (int i = 0; i < 20; ++i)
        times.push_back(0.5 * i);
    engine.playAtTime(times[0]);
    ASSERT_TRUE(gate.waitForArrival());
    for (size_t i = 1; i < times.size(); ++i)
        engine.playAtTime(times[i]);
    EXPECT_DOUBLE_EQ(engine.dCurrentTime(), times.back());
    gate.open();
    ASSERT_TRUE(TestSupport::eventually([&] { return received.count() == times.size(); }));
    EXPECT_FALSE(overlapped);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(received.frames[i], SlideshowFixtures::pictureOf(reference.imageAtTime(times[i])))
            << "render " << i;
    EXPECT_TRUE(TestSupport::eventually([&] { return engine.bEnableFlag(); }));
}

TEST(SlideshowRenderController, cancelAndWaitDropsTheWaitingRendersAndWaitsForTheRunningOne)
{
    Engine engine(shipped());
    engine.setup(slideshowOf("Cube New.qtz", 4), small, 0);
    Gate gate;
    Received received;
    engine.setBlkFeedBack([&](const Platform::CIImage &frame) {
        if (received.count() == 0)
            gate.wait();
        received.add(frame);
    });
    engine.playAtTime(0);
    ASSERT_TRUE(gate.waitForArrival());
    for (int i = 1; i < 20; ++i)
        engine.seekAtTime(0.1 * i);
    auto cancelled = std::async(std::launch::async, [&] { engine.cancelAndWait(); });
    // It waits for the running render.
    EXPECT_EQ(cancelled.wait_for(200ms), std::future_status::timeout);
    gate.open();
    ASSERT_EQ(cancelled.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(received.count(), 1u);
    // Still of use afterwards.
    ASSERT_TRUE(renderOnce(engine, received, 3, true));
    EXPECT_EQ(received.count(), 2u);
}

// Set-up and clear used to leave a running render reading the slideshow being replaced and
// let the waiting ones render it afterwards.
TEST(SlideshowRenderController, setUpAndClearWaitForTheRunningRenderAndDropTheWaitingOnes)
{
    PhotoItem::updateAppTempPath(TestSupport::freshFolder("engine-replace/work"));
    const auto item = RenderItem::renderItemWithPhotoPaths(
        { SlideshowFixtures::resourcesDir() + "/Preview0.png",
            SlideshowFixtures::resourcesDir() + "/Preview1.png" });
    ASSERT_EQ(item->mtAryPhotoItems().size(), 2u);
    enum Replacement { SetUp, SetUpWithItem, Clear };
    for (const Replacement replacement : { SetUp, SetUpWithItem, Clear }) {
        const bool clearing = replacement == Clear;
        SCOPED_TRACE(replacement == SetUp ? "set-up" : clearing ? "clear" : "set-up with an item");
        Engine engine(shipped());
        engine.setup(slideshowOf("Cube New.qtz", 4), small, 0);
        Gate gate;
        Received received;
        std::atomic<bool> renderFinished = false;
        engine.setBlkFeedBack([&](const Platform::CIImage &frame) {
            if (received.count() == 0)
                gate.wait();
            received.add(frame);
            renderFinished = true;
        });
        engine.playAtTime(0);
        ASSERT_TRUE(gate.waitForArrival());
        for (int i = 1; i < 10; ++i)
            engine.playAtTime(0.3 * i);
        std::atomic<bool> finishedFirst = false;
        auto replaced = std::async(std::launch::async, [&] {
            if (clearing)
                engine.clear();
            else if (replacement == SetUpWithItem)
                engine.setupWith(item, small, 0);
            else
                engine.setup(slideshowOf("Push.qtz", 2), small, 0);
            finishedFirst = renderFinished.load();
        });
        EXPECT_EQ(replaced.wait_for(200ms), std::future_status::timeout);
        gate.open();
        ASSERT_EQ(replaced.wait_for(10s), std::future_status::ready);
        EXPECT_TRUE(finishedFirst);
        std::this_thread::sleep_for(100ms); // what was dropped does not come later
        EXPECT_EQ(received.count(), 1u);
        EXPECT_EQ(engine.photoCount(), clearing ? 0u : 2u);
    }
}

TEST(SlideshowRenderController, withoutAFeedbackQueuedRendersDoNothing)
{
    Engine engine(shipped());
    engine.setup(slideshowOf("Cube New.qtz", 3), small, 0);
    engine.playAtTime(2);
    engine.seekAtTime(3);
    engine.cancelAndWait();
    EXPECT_DOUBLE_EQ(engine.dRenderTime(), -1); // nothing rendered
    EXPECT_TRUE(engine.bEnableFlag());
}

TEST(SlideshowRenderController, aCardFramesThePhotoNotTheFillAroundIt)
{
    const QString dir = TestSupport::freshFolder("engine-card");
    PhotoItem::updateAppTempPath(dir + "/work");
    // Photos of other shapes than 4:3 are prepared on black; the card must show none of it.
    struct Case
    {
        QSize photo, display;
    };
    for (const Case &c :
        { Case { { 300, 400 }, { 640, 480 } }, Case { { 1920, 1080 }, { 640, 480 } },
            Case { { 300, 400 }, { 854, 480 } }, Case { { 1920, 1080 }, { 854, 480 } } }) {
        SCOPED_TRACE(testing::Message() << c.photo.width() << "x" << c.photo.height() << " on "
                                        << c.display.width() << "x" << c.display.height());
        QImage green(c.photo, QImage::Format_RGB32);
        green.fill(QColor(40, 200, 60));
        const QString path = dir + QStringLiteral("/green-%1.png").arg(c.photo.width());
        ASSERT_TRUE(green.save(path));
        const auto item = RenderItem::renderItemWithPhotoPaths({ path, path });
        ASSERT_EQ(item->mtAryPhotoItems().size(), 2u);
        item->oSlideshowItem()->setStrSlideshowName("Card Flip.qtz");
        Engine engine(shipped());
        engine.setupWith(item, QSizeF(c.display), 0);
        ASSERT_EQ(engine.templateName(), "Card Flip.qtz");
        const QImage frame = SlideshowFixtures::pictureOf(engine.imageAtTime(1.0));
        ASSERT_EQ(frame.size(), c.display);
        int black = 0, photo = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor p = frame.pixelColor(x, y);
                black += std::max({ p.red(), p.green(), p.blue() }) < 12;
                photo += p.green() > 150 && p.red() < 90;
            }
        EXPECT_EQ(black, 0);
        // The photo is fitted whole into the frame, at most its 0.8 of it.
        EXPECT_GT(photo, frame.width() * frame.height() / 5);
    }
}

TEST(SlideshowRenderController, theIndexCompositionCountsTheShownPhotos)
{
    struct Case
    {
        int photos;
        int count; // one photo is shown twice
    };
    const Case cases[] = { { 0, 0 }, { 1, 2 }, { 2, 2 }, { 5, 5 } };
    Engine engine(shipped());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.photos);
        auto item = std::make_shared<RenderItem>();
        RenderItem::PhotoList photos;
        for (int i = 0; i < c.photos; ++i)
            photos.push_back(std::make_shared<PhotoItem>());
        item->setMtAryPhotoItems(photos);
        engine.setupWith(item, small, 0);
        ASSERT_TRUE(engine.oIndexsRenderer());
        EXPECT_EQ(engine.oIndexsRenderer()->valueForInputKey("Count").toInt(), c.count);
        EXPECT_EQ(engine.photoCount(), size_t(c.count));
        EXPECT_EQ(engine.mtAryImageDics().size(), c.count);
    }
}

// While a photo is held its frames draw alike: each is the frame before it, image and all, so
// what production makes of it is kept too. Every frame is still the one a renderer drawing
// only it gives, held or not, and a change of sharpening draws again.
TEST(SlideshowRenderController, aHeldPhotoGivesTheFrameBeforeItAsDrawnAfresh)
{
    const auto fresh = [](double t, double sharpness) {
        Engine engine(shipped());
        engine.setup(slideshowOf("Cube New.qtz", 2), small, 0);
        engine.oSlideshowRenderer()->setDSharpeness(sharpness);
        return SlideshowFixtures::pictureOf(engine.imageAtTime(t));
    };
    Engine engine(shipped());
    engine.setup(slideshowOf("Cube New.qtz", 2), small, 0);
    const double sharpness = engine.oSlideshowRenderer()->dSharpeness();
    int kept = 0, drawn = 0;
    Platform::CIImage last;
    // Two photos of 5 s with a cube turn of 1.2 s between them, at 25 frames a second.
    for (int n = 0; n < 250; n += 5) {
        const double t = n / 25.0;
        const Platform::CIImage frame = engine.imageAtTime(t);
        ASSERT_FALSE(frame.isNull()) << t;
        const bool same = Platform::ImageKernels::samePicture(frame, last, false);
        (same ? kept : drawn) += 1;
        if (same || n % 25 == 0) {
            EXPECT_EQ(SlideshowFixtures::largestDifference(
                          SlideshowFixtures::pictureOf(frame), fresh(t, sharpness)),
                0)
                << t;
        }
        last = frame;
    }
    EXPECT_GT(kept, 20); // the holds
    EXPECT_GT(drawn, 4); // the first frame, the turn, the next photo
    // Sharpened otherwise, a held photo is drawn again, and not as it was.
    engine.oSlideshowRenderer()->setDSharpeness(sharpness + 0.5);
    const Platform::CIImage sharper = engine.imageAtTime(9.0);
    EXPECT_FALSE(Platform::ImageKernels::samePicture(sharper, last, false));
    EXPECT_GT(SlideshowFixtures::largestDifference(
                  SlideshowFixtures::pictureOf(sharper), SlideshowFixtures::pictureOf(last)),
        0);
    EXPECT_EQ(SlideshowFixtures::largestDifference(
                  SlideshowFixtures::pictureOf(sharper), fresh(9.0, sharpness + 0.5)),
        0);
}
