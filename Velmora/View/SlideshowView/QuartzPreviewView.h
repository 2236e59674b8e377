#pragma once

#include "AppTheme/AccessibleTile.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QTimer;
class QuartzPreviewViewDelegate;

// One template tile of the theme chooser: the template's picture with its name below, and,
// while the pointer rests on it, a looping preview driven by a 1/30 s timer whose time runs
// at the class-wide preview speed and restarts after dBestDuration. A reader sees a tile,
// selected while it is the slideshow's template. GUI thread only.
class QuartzPreviewView : public QWidget, public AccessibleTile
{
    Q_OBJECT
public:
    explicit QuartzPreviewView(QWidget *parent = nullptr);
    ~QuartzPreviewView() override;

    // 160 x 150 with a title, 160 x 120 without.
    static QSizeF viewSizeWithTitleOrNot(bool withTitle);
    static void updatePreviewSpeed(double speed);
    static double previewSpeed();

    // A null or empty title makes a tile without a name area.
    void initInterfaceWithTitle(const QString &title);
    void startPreviewing();
    void stopPreviewing();
    bool isPreviewing() const { return m_timer != nullptr; }
    // One timer step: the time grows by 1/30 s times the speed and restarts at 0 past
    // dBestDuration; then the delegate renders. The timer calls it.
    void previewTick();

    void setImgRenderingImage(const QImage &image);
    const QImage &imgRenderingImage() const { return m_renderingImage; }
    void setImgThumbnailImage(const QImage &image);
    const QImage &imgThumbnailImage() const { return m_thumbnailImage; }
    void setStrTitle(const QString &title);
    const QString &strTitle() const { return m_title; }
    void setDBestDuration(double seconds) { m_bestDuration = seconds; }
    double dBestDuration() const { return m_bestDuration; }
    double dCurrentTime() const { return m_currentTime; }
    bool bWithTitle() const { return m_withTitle; }
    void setODelegate(QuartzPreviewViewDelegate *delegate) { m_delegate = delegate; }
    QRectF rctImageRect() const { return m_imageRect; }
    QRectF rctNameRect() const { return m_nameRect; }
    // The chooser's own marks: the chosen template, and the current tile of its keys.
    void setTileChosen(bool chosen) { m_chosen = chosen; }
    bool isTileSelected() const override { return m_chosen; }
    void setFocusMarked(bool focusMarked);
    bool isFocusMarked() const { return m_focusMarked; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_chosen = false;
    bool m_focusMarked = false;
    bool m_withTitle = false;
    QImage m_thumbnailImage;
    QImage m_renderingImage;
    QString m_title;
    double m_bestDuration = 0; // seconds
    QuartzPreviewViewDelegate *m_delegate = nullptr; // non-owning
    QTimer *m_timer = nullptr; // child, while previewing
    double m_currentTime = 0; // seconds
    QRectF m_imageRect;
    QRectF m_nameRect;
};
