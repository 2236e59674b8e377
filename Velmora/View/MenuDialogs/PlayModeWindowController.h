#pragma once

#include <QColor>
#include <QDialog>

#include <functional>
#include <memory>

class ChooseBorderPreviewView;
class DVDResource;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The play mode sheet: the disc's play options, every page's menu length and the button
// highlight colours. Every control writes into the disc at once; Done (or any other close)
// marks the document edited.
class PlayModeWindowController : public QDialog
{
public:
    // The duration popup's tag of "Background Music Length"; the numbers carry 1 to 12.
    static constexpr int backgroundMusicTag = 9999;

    explicit PlayModeWindowController(QWidget *parent = nullptr);

    // Loads the controls from the disc and opens the dialog as a sheet on parent (window
    // modal); returns at once.
    void showForDVD(std::shared_ptr<DVDResource> dvd, QWidget *parent);
    // Runs after the play button setting changed (the menu editor re-derives its buttons
    // there); without one the document is marked edited.
    void setShowPlayButtonChangedHandler(std::function<void()> handler)
    {
        m_showPlayButtonChanged = std::move(handler);
    }

    QCheckBox *showPlayButtonBox() const { return m_showPlayButton; }
    QCheckBox *autoPlayBox() const { return m_autoPlay; }
    QCheckBox *playByTurnBox() const { return m_playByTurn; }
    QCheckBox *loopVideoBox() const { return m_loopVideo; }
    QComboBox *loopSecPopButton() const { return m_loopSecPopButton; }
    QColorDialog *borderColorPanel() const { return m_borderColorPanel; }
    QColorDialog *fillColorPanel() const { return m_fillColorPanel; }
    QSlider *borderAlphaSlider() const { return m_borderAlphaSlider; }
    QSlider *borderWidthSlider() const { return m_borderWidthSlider; }
    QSlider *fillAlphaSlider() const { return m_fillAlphaSlider; }
    QPushButton *borderColorWell() const { return m_borderColorWell; }
    QPushButton *fillColorWell() const { return m_fillColorWell; }
    QPushButton *doneButton() const { return m_done; }
    ChooseBorderPreviewView *previewView() const { return m_previewView; }

    QColor borderColor() const { return m_borderColor; }
    double borderColorAlpha() const { return m_borderColorAlpha; }
    QColor fillColor() const { return m_fillColor; }
    double fillColorAlpha() const { return m_fillColorAlpha; }

    // The duration menu: "5 s" ... "60 s" with tags 1 to 12, a separator, "Background Music
    // Length".
    void initSecPopBtn();
    // Every page's menuDuration from the popup's choice, then the main window's rules.
    void saveMenuDurationToPages();

private:
    void updateSecPopBtnSelect();
    void secChanged(int index);
    void borderColorChanged(const QColor &colour);
    void fillColorChanged(const QColor &colour);
    void writeHighlight();
    void displayPreviewView();
    void closePreviewDisplay();
    void refreshWells();
    void windowDidClose();

    std::shared_ptr<DVDResource> m_dvd;
    std::function<void()> m_showPlayButtonChanged;
    QCheckBox *m_showPlayButton = nullptr;
    QCheckBox *m_autoPlay = nullptr;
    QCheckBox *m_playByTurn = nullptr;
    QCheckBox *m_loopVideo = nullptr;
    QComboBox *m_loopSecPopButton = nullptr;
    QPushButton *m_borderColorWell = nullptr;
    QSlider *m_borderAlphaSlider = nullptr;
    QSlider *m_borderWidthSlider = nullptr;
    QPushButton *m_fillColorWell = nullptr;
    QSlider *m_fillAlphaSlider = nullptr;
    QLabel *m_borderAlphaLabel = nullptr;
    QLabel *m_borderWidthLabel = nullptr;
    QLabel *m_fillAlphaLabel = nullptr;
    QColorDialog *m_borderColorPanel = nullptr;
    QColorDialog *m_fillColorPanel = nullptr;
    ChooseBorderPreviewView *m_previewView = nullptr;
    QPushButton *m_done = nullptr;
    bool m_loading = false;

    QColor m_borderColor = Qt::blue;
    double m_borderColorAlpha = 1.0;
    double m_borderWidth = 20;
    QColor m_fillColor = Qt::yellow;
    double m_fillColorAlpha = 1.0;
};
