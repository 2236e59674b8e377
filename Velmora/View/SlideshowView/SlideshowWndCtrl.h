#pragma once

#include "View/SlideshowView/QuartzPreviewViewDelegate.h"

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QuartzBackView;
class QuartzPreviewView;
class RenderController;
class SlideshowItem;
class TolvaneRenderer;

// The theme chooser sheet of the slideshow editor: every template of the library as a tile
// (4 columns of 160 x 150), a live preview of the tile under the pointer, a click to choose
// the template, and a slider and a field ("5.0S") for the time per photo. Edits the
// slideshow's SlideshowItem in place; bDidChange tells the editor afterwards whether the user
// touched anything. GUI thread only.
class SlideshowWndCtrl : public QDialog, public QuartzPreviewViewDelegate
{
    Q_OBJECT
public:
    // The grid: document width D, n templates.
    struct GridLayout
    {
        double gap = 0; // between columns and at the sides
        int rows = 0;
        double height = 0; // the document's height
    };
    static constexpr int kColumns = 4;
    static GridLayout gridLayout(double documentWidth, size_t count);
    // Tile i's lower left corner with the origin at the document's lower left (y up).
    static QPointF tileOrigin(size_t index, double documentWidth, size_t count);

    // Per-photo time limits of the slider and the field, seconds.
    static constexpr double kMinDuration = 1.0;
    static constexpr double kMaxDuration = 20.0;

    // library outlives the sheet; parent is the window the sheet attaches to.
    explicit SlideshowWndCtrl(RenderController &library, QWidget *parent = nullptr);
    ~SlideshowWndCtrl() override;

    void setWndSheetedWindow(QWidget *window);
    // Opens the sheet for the item and returns once the user pressed Done.
    void startEditting(const std::shared_ptr<SlideshowItem> &item);
    bool bDidChange() const { return m_didChange; }

    void done(int result) override;
    void changeDuration(int tenths);
    // The duration field's edit: its text when editing began, and the end of the edit.
    void controlTextDidBeginEditing();
    void controlTextDidEndEditing();
    QuartzPreviewView *previewViewOfName(const QString &name) const;
    void stopAllPreviewings();

    void didEnterQuartzPreview(QuartzPreviewView *view) override;
    void didExitQuartzPreview(QuartzPreviewView *view) override;
    void didChooseQuartzPreview(QuartzPreviewView *view) override;
    void makeQuartzRendererImageOf(QuartzPreviewView *view, double time) override;

    const std::vector<QuartzPreviewView *> &thumbnailViews() const { return m_tiles; }
    QuartzBackView *backView() const { return m_backView; }
    QLabel *bestDurationLabel() const { return m_bestDuration; }
    QSlider *durationSlider() const { return m_slider; }
    QLineEdit *durationField() const { return m_field; }
    QPushButton *doneButton() const { return m_done; }
    QScrollArea *templatesView() const { return m_templates; }
    const std::shared_ptr<TolvaneRenderer> &currentRenderer() const { return m_currentRender; }
    // The tile the grid's keys act on; -1 without one.
    int currentTileIndex() const { return m_currentTile; }

protected:
    // Also the template grid's tile keys (TileKeys): the arrows move the current tile,
    // Space or Return choose it as a click does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupTemplates();
    void showDuration(double seconds);
    void setItemDuration(double seconds);
    QRectF tileFrame(const QuartzPreviewView *view) const;
    void markChosen(QuartzPreviewView *view);
    void setCurrentTile(int index);

    RenderController &m_library;
    bool m_didChange = false;
    QLabel *m_bestDuration;
    QSlider *m_slider;
    QLineEdit *m_field;
    QScrollArea *m_templates;
    QuartzBackView *m_backView;
    QPushButton *m_done;
    std::shared_ptr<TolvaneRenderer> m_currentRender;
    std::vector<QImage> m_previewThumbnails;
    std::vector<QuartzPreviewView *> m_tiles; // children of the back view, in library order
    int m_currentTile = -1;
    std::shared_ptr<SlideshowItem> m_item; // while the sheet runs
    QString m_tempStringValue;
};
