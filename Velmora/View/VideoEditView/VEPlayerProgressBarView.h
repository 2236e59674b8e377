#pragma once

#include "View/VideoEditView/TimelineStripView.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <vector>

class MovieTrimItem;
class VCMovie;
class VEPlayerProgressBarDelegate;

// The trim timeline of the video edit sheet: the clip's time axis, the playhead and the
// clip's kept ranges (its VCMovie's trimArray, seconds on the axis), which it edits in place:
// a press selects a range or seeks, a drag moves a range's edge (never past a neighbour, the
// axis's ends or one second short of its other edge) or keeps seeking. It keeps no ranges of
// its own: every change copies the clip's list, changes the copy and stores it back.
//
// Geometry is y-up inside the view (origin at the lower-left), as the Parts of the model use
// it; Qt's y-down positions are turned at the event boundary. Times are microseconds.
// GUI thread only.
class VEPlayerProgressBarView : public TimelineStripView
{
public:
    explicit VEPlayerProgressBarView(QWidget *parent = nullptr);

    static constexpr int kNoSelection = 10000;
    // Any index of this or more counts as none.
    static constexpr int kNoneFrom = 9999;
    // Picture sizes: the bar's height, each edge handle, the playhead.
    static constexpr double kBarHeight = 8;
    static constexpr QSizeF kHandleSize { 7, 14 };
    static constexpr QSizeF kPointSize { 14, 14 };

    // Non-owning; the delegate outlives the view or clears itself.
    VEPlayerProgressBarDelegate *delegate() const { return m_delegate; }
    void setDelegate(VEPlayerProgressBarDelegate *delegate) { m_delegate = delegate; }
    int selectedTrimIndex() const { return m_selectedTrimIndex; }
    void setSelectedTrimIndex(int index) { m_selectedTrimIndex = index; }

    // The width of one second.
    double minTrimWidth() const;
    QRectF leftTrimButtonRect(double x) const;
    QRectF rightTrimButtonRect(double x) const;
    QRectF centerTrimRect(double x1, double x2) const;

    enum HitKind { StripBand = kStripKind, LeftHandle = 1, RightHandle = 2, Nothing = 3 };
    // Classifies a press (y-up view point), selecting what it hits and telling the delegate.
    int drayTypeAtPoint(const QPointF &point);
    // One step of an edge drag from press to current (y-up), x1 and x2 noted at the press.
    void actionForType(
        int kind, const QPointF &press, const QPointF &current, double x1, double x2);

    // A one-second range at the playhead, when the model accepts it and the playhead lies in
    // no range (edges included); it becomes the selection.
    void addTrimAction();
    void deleteSelectedTrimAction();
    std::shared_ptr<MovieTrimItem> createTrim() const;

    // The clip's ranges; empty without a clip.
    std::vector<std::shared_ptr<MovieTrimItem>> trimArray() const;

    // Qt position (y down) to the view's y-up coordinates.
    QPointF viewPoint(const QPointF &qtPosition) const;

protected:
    void seekRequested(int64_t time) override;
    void paintEvent(QPaintEvent *event) override;
    int pressKindAt(const QPointF &point) override;
    void itemPressed() override;
    void itemDragged(int kind, const QPointF &press, const QPointF &point) override;
    void pressMissed() override;

private:
    std::shared_ptr<VCMovie> clip() const;
    // x of a range's edges: its start and stop turned into whole microseconds.
    double startX(const MovieTrimItem &range) const;
    double stopX(const MovieTrimItem &range) const;
    QRectF bandRect() const;
    QRectF pressArea(double x1, double x2) const;

    VEPlayerProgressBarDelegate *m_delegate = nullptr;
    int m_selectedTrimIndex = kNoSelection;

    // The selected range's edges at the press.
    double m_pressX1 = 0;
    double m_pressX2 = 0;
};
