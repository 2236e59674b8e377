#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class BackgroundRenderData;

// The background dialog's slideshow preview: the slideshow at the preview time, or the
// selected picture while a selection is shown.
class MultiBackPicturePreviewView : public QWidget
{
public:
    explicit MultiBackPicturePreviewView(QWidget *parent = nullptr);

    // The slideshow drawn; the dialog's own copy of the page's settings.
    void setData(std::shared_ptr<BackgroundRenderData> drawer);
    double playTime() const { return m_playTime; } // seconds
    void setPlayTime(double seconds);
    bool isPreviewSelection() const { return m_isPreviewSelection; }
    // Shows that picture in place of the slideshow; a null picture shows the slideshow.
    void b_showCurrentSelectedPicture(const QImage &picture);
    void showSlideshow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<BackgroundRenderData> m_data;
    double m_playTime = 0;
    bool m_isPreviewSelection = false;
    QImage m_selected;
};
