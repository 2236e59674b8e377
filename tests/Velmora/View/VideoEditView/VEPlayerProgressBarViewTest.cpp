#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/MediaData.h>
#include <View/VideoEditView/VEPlayerProgressBarDelegate.h>
#include <View/VideoEditView/VEPlayerProgressBarView.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <utility>
#include <vector>

namespace {

constexpr int64_t s = 1000000; // microseconds in a second

// The sheet's side of the timeline, recording what it is told.
struct Sheet : VEPlayerProgressBarDelegate
{
    Sheet() { clip->setVcmovie(std::make_shared<VCMovie>()); }
    std::shared_ptr<MediaData> media() const override { return clip; }
    void seek(int64_t time) override { seeks.push_back(time); }
    void pause() override { ++pauses; }
    void flushProgressTimeLabel() override { ++labels; }
    void flushPlayerProgress() override { ++progress; }
    int64_t importMovieStart() const override { return 7 * s; }
    int64_t importMovieStop() const override { return 17 * s; }

    std::shared_ptr<MediaData> clip = std::make_shared<MediaData>();
    std::vector<int64_t> seeks;
    int pauses = 0, labels = 0, progress = 0;
};

std::shared_ptr<MovieTrimItem> range(double start, double stop)
{
    auto item = std::make_shared<MovieTrimItem>();
    item->setStart(start);
    item->setDuration(stop - start);
    return item;
}

std::vector<std::pair<double, double>> edges(const VEPlayerProgressBarView &view)
{
    std::vector<std::pair<double, double>> out;
    for (const auto &r : view.trimArray())
        out.emplace_back(r->start(), r->stop());
    return out;
}

// A 10 s axis on a strip 200 wide from x 10: 20 points a second, the centre line at y 24.
struct Timeline : ::testing::Test
{
    Timeline()
    {
        view.setDelegate(&sheet);
        view.resize(220, 48);
        view.setDuration(10 * s);
    }
    // A press, drags to each x and a release, at y-up heights of the view.
    void drag(double x, double y, const std::vector<double> &to)
    {
        const auto qt = [this](double px, double py) { return QPointF(px, view.height() - py); };
        const auto send = [this](QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, view.mapToGlobal(at),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(&view, &event);
        };
        send(QEvent::MouseButtonPress, qt(x, y), Qt::LeftButton);
        for (double next : to)
            send(QEvent::MouseMove, qt(next, y), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, qt(to.empty() ? x : to.back(), y), Qt::NoButton);
    }
    Sheet sheet;
    VEPlayerProgressBarView view;
};

TEST_F(Timeline, TimesAndPointsOfTheStrip)
{
    EXPECT_EQ(view.contentRect(), QRectF(10, 5, 200, 38));
    const struct
    {
        int64_t time;
        double x;
    } cases[] = { { 0, 10 }, { 5 * s, 110 }, { 10 * s, 210 }, { 20 * s, 210 }, { -s, -10 } };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(view.timeToPoint(c.time), c.x) << c.time;
    EXPECT_EQ(view.pointToTime(110), 5 * s);
    EXPECT_EQ(view.pointToTime(0), -s / 2); // not clamped
    EXPECT_DOUBLE_EQ(view.minTrimWidth(), 20);

    // A zero duration maps every time to the strip's start and every x to 0.
    view.setDuration(0);
    EXPECT_DOUBLE_EQ(view.timeToPoint(5 * s), 10);
    EXPECT_EQ(view.pointToTime(150), 0);
    // Nor does a view without width divide by zero.
    view.resize(0, 48);
    EXPECT_EQ(view.pointToTime(5), 0);
}

TEST_F(Timeline, AddingARangeAtThePlayhead)
{
    const struct
    {
        double at; // seconds
        bool added;
    } cases[] = {
        { 2.0, true }, // [2, 3]
        { 2.5, false }, // inside
        { 2.0, false }, // on its start
        { 3.0, false }, // on its end
        { 0.0, true }, // [0, 1], before it
        { 9.5, false }, // its second would pass the end: the model refuses it
        { 1.5, false }, // it would overlap [2, 3]: the model refuses it
        { 9.0, true }, // [9, 10]
    };
    for (const auto &c : cases) {
        const size_t before = view.trimArray().size();
        view.setCurrentTime(int64_t(c.at * s));
        view.addTrimAction();
        EXPECT_EQ(view.trimArray().size(), before + (c.added ? 1 : 0)) << c.at;
        if (c.added) {
            const auto made = view.trimArray()[size_t(view.selectedTrimIndex())];
            EXPECT_DOUBLE_EQ(made->start(), c.at);
            EXPECT_DOUBLE_EQ(made->duration(), 1.0);
            EXPECT_EQ(made->baseStartTime(), 7 * s);
            EXPECT_EQ(made->baseStopTime(), 17 * s);
        }
    }
    EXPECT_EQ(
        edges(view), (std::vector<std::pair<double, double>> { { 0, 1 }, { 2, 3 }, { 9, 10 } }));
}

TEST_F(Timeline, NoRangeBeyondTheLimit)
{
    view.setDuration(20000 * s);
    VCMovie::TrimList many;
    for (int i = 0; i < VCMovie::kMaxTrimCount; ++i)
        many.push_back(range(i * 2.0, i * 2.0 + 1));
    sheet.clip->vcmovie()->setTrimArray(many);
    view.setCurrentTime(19999 * s);
    view.addTrimAction();
    EXPECT_EQ(view.trimArray().size(), size_t(VCMovie::kMaxTrimCount));
}

TEST_F(Timeline, DeletingTheSelectedRange)
{
    sheet.clip->vcmovie()->setTrimArray({ range(1, 2), range(4, 6) });
    view.deleteSelectedTrimAction(); // nothing selected: only a redraw
    EXPECT_EQ(view.trimArray().size(), 2u);
    view.setSelectedTrimIndex(0);
    view.deleteSelectedTrimAction();
    EXPECT_EQ(edges(view), (std::vector<std::pair<double, double>> { { 4, 6 } }));
    EXPECT_EQ(view.selectedTrimIndex(), VEPlayerProgressBarView::kNoSelection);
}

TEST_F(Timeline, PressesOnTheBandSelectOrSeek)
{
    sheet.clip->vcmovie()->setTrimArray({ range(2, 4), range(6, 8) });
    drag(70, 24, {}); // 3 s, inside the first range
    EXPECT_EQ(view.selectedTrimIndex(), 0);
    EXPECT_EQ(sheet.seeks.back(), 3 * s);
    drag(110, 24, {}); // 5 s, between the ranges
    EXPECT_EQ(view.selectedTrimIndex(), VEPlayerProgressBarView::kNoSelection);
    EXPECT_EQ(sheet.seeks.back(), 5 * s);
    drag(6, 24, {}); // left of the strip, inside the band
    EXPECT_EQ(sheet.seeks.back(), 0);
    drag(214, 24, {}); // right of it
    EXPECT_EQ(sheet.seeks.back(), 10 * s);
    drag(110, 24, { 150, 170 }); // a drag keeps seeking
    EXPECT_EQ(sheet.seeks.back(), int64_t(8 * s));

    // Above the band nothing happens.
    const size_t seeks = sheet.seeks.size();
    const int labels = sheet.labels;
    view.setSelectedTrimIndex(1);
    drag(110, 45, {});
    EXPECT_EQ(sheet.seeks.size(), seeks);
    EXPECT_EQ(sheet.labels, labels);
    EXPECT_EQ(view.selectedTrimIndex(), 1);
}

TEST_F(Timeline, EdgesStopAtNeighboursAtOneSecondAndAtTheEnds)
{
    // The handles hang below the bar: y 24 - 4 - 14 .. 24 - 4, pressed at y 8, under the band.
    const struct
    {
        const char *what;
        double pressX; // the handle's x
        double toX;
        std::vector<std::pair<double, double>> after;
    } cases[] = {
        { "first left edge to the axis start", 47, -200, { { 0, 4 }, { 6, 8 } } },
        { "first left edge up to a second before its end", 47, 200, { { 3, 4 }, { 6, 8 } } },
        { "first right edge up to the next range", 93, 300, { { 2, 6 }, { 6, 8 } } },
        { "second left edge down to the previous range", 127, -300, { { 2, 4 }, { 4, 8 } } },
        { "last right edge to the strip's end", 173, 900, { { 2, 4 }, { 6, 10 } } },
        { "last right edge down to a second after its start", 173, -900, { { 2, 4 }, { 6, 7 } } },
    };
    for (const auto &c : cases) {
        sheet.clip->vcmovie()->setTrimArray({ range(2, 4), range(6, 8) });
        const int pauses = sheet.pauses;
        drag(c.pressX, 8, { c.pressX + (c.toX - c.pressX) / 2, c.toX });
        const auto got = edges(view);
        ASSERT_EQ(got.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.after[i].first, 1e-5) << c.what;
            EXPECT_NEAR(got[i].second, c.after[i].second, 1e-5) << c.what;
        }
        EXPECT_EQ(sheet.pauses, pauses + 2) << c.what; // each step pauses and seeks
    }
}

} // namespace
