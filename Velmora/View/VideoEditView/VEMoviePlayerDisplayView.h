#pragma once

#include <QImage>
#include <QSizeF>
#include <QWidget>

// One picture of the video edit sheet: the source frame (showOrigin) or the edited frame,
// as the sheet's preview renderer made it, fitted into the view with its proportions kept
// (size: the frame's display or output size) and centred on its ground (grey 0.2 unless
// set); black where a frame has no picture. It draws only what it was given, so painting never
// waits on media work. GUI thread only.
class VEMoviePlayerDisplayView : public QWidget
{
public:
    explicit VEMoviePlayerDisplayView(QWidget *parent = nullptr);

    bool showOrigin() const { return m_showOrigin; }
    void setShowOrigin(bool origin) { m_showOrigin = origin; }
    // The grey level (0 to 1) around the picture.
    float groundGrey() const { return m_groundGrey; }
    void setGroundGrey(float grey)
    {
        m_groundGrey = grey;
        update();
    }
    QImage picture() const { return m_picture; }
    QSizeF pictureSize() const { return m_pictureSize; }
    void setPicture(const QImage &picture, const QSizeF &size);
    // Where the picture lies in the view, Qt coordinates; empty without a size.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_showOrigin = false;
    float m_groundGrey = 0.2f;
    QImage m_picture;
    QSizeF m_pictureSize;
};
