#pragma once

#include "View/ClipEditView/ClipEditPlayerProgressDelegate.h"

#include "View/VideoEditView/TimelineStripView.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

// The chapter-marker editor's strip: the source's time axis, the playhead above it and the
// inner markers hanging below it (the start and end markers are never drawn or hit). A press
// on the strip seeks and a drag keeps seeking; a press on a marker selects it and moves the
// playhead to it, and a drag moves it through the editor, which keeps it a second from its
// neighbours. It keeps no markers of its own.
//
// Geometry is y-up inside the view; Qt's y-down positions are turned at the event boundary.
// Times are microseconds. GUI thread only.
class ClipEditPlayerProgressView : public TimelineStripView
{
public:
    explicit ClipEditPlayerProgressView(QWidget *parent = nullptr);

    // Picture sizes: the strip's height, a marker, the playhead.
    static constexpr double kStripHeight = 8;
    static constexpr QSizeF kMarkerSize { 10, 14 };
    static constexpr QSizeF kPointSize { 12, 12 };

    // Non-owning.
    ClipEditPlayerProgressDelegate *delegate() const { return m_delegate; }
    void setDelegate(ClipEditPlayerProgressDelegate *delegate) { m_delegate = delegate; }

    QRectF markerButtonRect(double x) const;
    // The delegate's markers without the first and the last.
    ClipEditPlayerProgressDelegate::MarkerList markerArrayForDraw() const;

    enum HitKind { StripBand = kStripKind, Marker = 1, Nothing = 2 };
    // Classifies a press (y-up view point); a marker hit becomes the selection.
    int drayTypeAtPoint(const QPointF &point);

protected:
    void seekRequested(int64_t time) override;
    void paintEvent(QPaintEvent *event) override;
    int pressKindAt(const QPointF &point) override;
    void itemPressed() override;
    void itemDragged(int kind, const QPointF &press, const QPointF &point) override;

private:
    QRectF bandRect() const;

    ClipEditPlayerProgressDelegate *m_delegate = nullptr;
    int64_t m_pressMarkerTime = 0;
};
