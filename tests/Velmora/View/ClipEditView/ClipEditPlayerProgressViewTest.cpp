/*
 * Sends synthetic mouse events to a ClipEditPlayerProgressView and checks which marker is hit,
 * what gets selected and which times are sought. The view talks to an in-memory Editor through its
 * delegate interface. That Editor records seeks and label refreshes, and limits how far a marker
 * can move. Each test gets a fresh fixture with markers at 0, 3, 6 and 10 seconds.
 */
#include <AppExtention/Convert/Clip/ClipMarker.h>
#include <View/ClipEditView/ClipEditPlayerProgressView.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t s = 1000000; // microseconds in a second

std::shared_ptr<ClipMarker> marker(double seconds)
{
    auto m = std::make_shared<ClipMarker>();
    m->setMarkTime(int64_t(seconds * s));
    return m;
}

// The editor's side: its markers and the one-second spacing it keeps.
struct Editor : ClipEditPlayerProgressDelegate
{
    MarkerList markerArray() const override { return markers; }
    std::shared_ptr<ClipMarker> selectedMarker() const override { return selected; }
    void setSelectedMarker(const std::shared_ptr<ClipMarker> &m) override { selected = m; }
    void setSelectedMarkerTime(int64_t time) override
    {
        // With nothing selected the search ends at end(), so the call does nothing; the first and
        // last markers are fixed too, which guarantees both neighbours read below exist.
        const auto at = std::find(markers.begin(), markers.end(), selected);
        if (at == markers.end() || at == markers.begin() || at + 1 == markers.end())
            return;
        // For the marker at 3 s between 0 and 6, a request for 8 s gives 5 s and one for -1 s
        // gives 1 s.
        selected->setMarkTime(
            std::min((*(at + 1))->markTime() - s, std::max((*(at - 1))->markTime() + s, time)));
    }
    void flushSelectedMarkTimeLabel() override { ++labels; }
    void seek(int64_t time) override { seeks.push_back(time); }

    MarkerList markers;
    std::shared_ptr<ClipMarker> selected;
    std::vector<int64_t> seeks;
    int labels = 0;
};

// A 10 s source on a strip 200 wide from x 10 (20 points a second), centre line at y 28:
// markers hang from y 24 down to 10, the band spans y 16 to 48.
struct ChapterTimeline : ::testing::Test
{
    ChapterTimeline()
    {
        view.setDelegate(&editor);
        view.resize(220, 56);
        view.setDuration(10 * s);
        editor.markers = { marker(0), marker(3), marker(6), marker(10) };
    }
    // Presses at x, moves through each entry of to, and releases at the last one; an empty list
    // makes a plain click.
    void drag(double x, double y, const std::vector<double> &to)
    {
        const auto send = [this](QEvent::Type type, double px, double py, Qt::MouseButtons b) {
            // The tests measure y upwards from the bottom edge, Qt downwards from the top: y 12
            // becomes 44 in the 56-high view.
            const QPointF at(px, view.height() - py);
            QMouseEvent event(type, at, view.mapToGlobal(at),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, b, Qt::NoModifier);
            QApplication::sendEvent(&view, &event);
        };
        send(QEvent::MouseButtonPress, x, y, Qt::LeftButton);
        for (double next : to)
            send(QEvent::MouseMove, next, y, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to.empty() ? x : to.back(), y, Qt::NoButton);
    }
    // Declared before the view, so it is destroyed after the view that holds its address.
    Editor editor;
    ClipEditPlayerProgressView view;
};

TEST_F(ChapterTimeline, OnlyTheInnerMarkersAreDrawnOrHit)
{
    EXPECT_EQ(view.markerArrayForDraw(),
        (ClipEditPlayerProgressDelegate::MarkerList { editor.markers[1], editor.markers[2] }));
    EXPECT_EQ(view.markerButtonRect(70), QRectF(70, 10, 10, 14));
    // The start marker's picture would lie at x 10 .. 20: nothing there.
    EXPECT_EQ(view.drayTypeAtPoint({ 12, 12 }), ClipEditPlayerProgressView::Nothing);
    editor.markers = { marker(0), marker(10) };
    EXPECT_TRUE(view.markerArrayForDraw().empty());
}

TEST_F(ChapterTimeline, APressSelectsAMarkerOrSeeksAndKeepsTheSelection)
{
    drag(75, 12, {});
    EXPECT_EQ(editor.selected, editor.markers[1]);
    // The seek goes to the marker's own time, not to the 3.25 s that x 75 stands for.
    EXPECT_EQ(editor.seeks.back(), 3 * s);
    EXPECT_EQ(view.currentTime(), 3 * s);
    EXPECT_EQ(editor.labels, 1);

    drag(110, 30, { 150 }); // the band: seeks and keeps seeking
    EXPECT_EQ(editor.selected, editor.markers[1]);
    EXPECT_EQ(editor.seeks.back(), 7 * s);
    // A marker's picture inside the band counts as the band.
    drag(135, 20, {});
    EXPECT_EQ(editor.selected, editor.markers[1]);
    EXPECT_EQ(editor.seeks.back(), int64_t(6.25 * s));
    // x 6 would be -0.2 s, so the seek is held at 0.
    drag(6, 30, {}); // left of the strip
    EXPECT_EQ(editor.seeks.back(), 0);
}

TEST_F(ChapterTimeline, WhereMarkersOverlapTheLaterOneIsHit)
{
    // The pictures span x 70 to 80 and 74 to 84, so x 76 lies in both.
    editor.markers = { marker(0), marker(3), marker(3.2), marker(10) };
    drag(76, 12, {});
    EXPECT_EQ(editor.selected, editor.markers[2]);
}

TEST_F(ChapterTimeline, ADraggedMarkerStopsASecondShortOfItsNeighbourAndThePlayheadFollows)
{
    const struct
    {
        double toX;
        double after; // seconds
    } cases[] = { { 95, 4 }, { 175, 5 }, { -200, 1 }, { 55, 2 } };
    for (const auto &c : cases) {
        // The marker goes back under the press at x 75, since the previous case moved it.
        editor.markers[1]->setMarkTime(3 * s);
        // The marker moves by the distance dragged: 75 to 95 is 20 points, so 3 s becomes 4 s, not
        // the 4.25 s under the pointer.
        drag(75, 12, { (75 + c.toX) / 2, c.toX });
        EXPECT_EQ(editor.markers[1]->markTime(), int64_t(c.after * s)) << c.toX;
        EXPECT_EQ(editor.seeks.back(), int64_t(c.after * s)) << c.toX;
        EXPECT_EQ(view.currentTime(), int64_t(c.after * s));
    }
}

} // namespace
