#include <production/ImageItemRenderCtrl.h>

#include "support/ProductionFixtures.h"

#include <gtest/gtest.h>

#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowRenderController.h>

#include <QColor>
#include <QImage>

#include <atomic>
#include <thread>

namespace {

constexpr int64_t s = 1000000;

// The colour at the middle of a frame; invalid for a null frame.
QColor middleOf(const Platform::CIImage &frame)
{
    if (frame.isNull())
        return {};
    const QImage picture = frame.render(frame.extent());
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

TEST(ImageItemRenderCtrl, onlyAStepBackAnotherSlideshowOrSizeOrAClearSetsUpAgain)
{
    const auto red = ProductionFixtures::solidSlideshow(Qt::red, 5, 4);
    const auto blue = ProductionFixtures::solidSlideshow(Qt::blue, 5, 4);
    ASSERT_TRUE(red && blue);
    ImageItemRenderCtrl control;
    const QSizeF size(160, 90);
    const QSizeF other(160, 120);

    struct Step
    {
        std::shared_ptr<RenderItem> item;
        QSizeF size;
        int64_t time;
        bool clearFirst;
        double setUpAt; // the set-up time afterwards, seconds
        std::shared_ptr<RenderItem> setUpFor;
    };
    const Step steps[] = {
        { red, size, 5 * s, false, 5, red }, // the first frame sets up
        { red, size, 6 * s, false, 5, red }, // later: the same set-up
        { red, size, 5 * s, false, 5, red }, // the set-up time itself: the same
        { red, size, 4 * s, false, 4, red }, // a step back sets up again
        { red, size, 11 * s, false, 4, red },
        { blue, size, 11 * s, false, 11, blue }, // another slideshow
        { red, size, 11500000, false, 11.5, red }, // and back
        { red, other, 12 * s, false, 12, red }, // another size
        { red, other, 12500000, true, 12.5, red }, // a cleared cache
    };
    for (const Step &step : steps) {
        if (step.clearFirst) {
            control.clearRenderCache();
            EXPECT_FALSE(control.renderItem());
        }
        const Platform::CIImage frame = control.render(step.item, step.size, step.time);
        EXPECT_FALSE(frame.isNull()) << step.time;
        EXPECT_EQ(frame.extent().size(), step.size) << step.time;
        EXPECT_DOUBLE_EQ(control.renderTime(), step.setUpAt) << step.time;
        EXPECT_EQ(control.renderItem(), step.setUpFor) << step.time;
        EXPECT_EQ(control.imageSize(), step.size) << step.time;
        EXPECT_EQ(control.renderController()->oRenderItem(), step.setUpFor) << step.time;
    }
    EXPECT_GT(middleOf(control.render(blue, size, 2 * s)).blue(), 240);

    // No slideshow renders nothing, not the last one set up.
    EXPECT_TRUE(control.render(nullptr, size, 2 * s).isNull());
    EXPECT_EQ(control.renderItem(), blue);

    control.clear();
    EXPECT_FALSE(control.renderController());
    EXPECT_FALSE(control.renderItem());
    EXPECT_TRUE(control.render(red, size, 2 * s).isNull());
}

TEST(ImageItemRenderCtrl, twoThreadsRenderingTwoSlideshowsEachGetTheirOwnFrames)
{
    // The preview on one thread, production on another, through the one renderer: every
    // frame must come from the slideshow asked for, though each asks for another set-up.
    const auto red = ProductionFixtures::solidSlideshow(Qt::red, 2, 4);
    const auto blue = ProductionFixtures::solidSlideshow(Qt::blue, 2, 4);
    ImageItemRenderCtrl control;
    const QSizeF size(96, 54);
    std::atomic<int> wrong { 0 };
    std::atomic<int> rendered { 0 };
    const auto work = [&](const std::shared_ptr<RenderItem> &item, bool wantRed) {
        for (int i = 0; i < 25; ++i) {
            const QColor c = middleOf(control.render(item, size, i * 200000));
            if (!c.isValid())
                continue;
            ++rendered;
            if ((wantRed ? c.red() < c.blue() : c.blue() < c.red()))
                ++wrong;
        }
    };
    std::thread other([&] { work(blue, false); });
    work(red, true);
    other.join();
    EXPECT_GT(rendered.load(), 40);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ImageItemRenderCtrl, theSharedControllerIsOne)
{
    EXPECT_EQ(&ImageItemRenderCtrl::share(), &ImageItemRenderCtrl::share());
    EXPECT_TRUE(ImageItemRenderCtrl::share().renderController());
}

} // namespace
