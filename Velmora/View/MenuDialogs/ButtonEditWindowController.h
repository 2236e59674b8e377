#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QRectF>

#include <memory>
#include <vector>

class DVDLibraryButtonResource;
class DVDLibraryResource;
class DVDPage;
class DVDPageItem;
class DVDResource;
class QFileDialog;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class SingleButtonView;

// The button dialog of one navigation button (play, previous or next): a picture from the
// template buttons or the user's own of the button's kind, or its text; a zoom for a picture
// button. Every change goes straight into the item; closing marks the document edited. It
// runs application-modal.
class ButtonEditWindowController : public QDialog
{
public:
    // A button's kind from its name: 1 "-pre", 2 "-play", 3 "-next" (tested in that order,
    // case-sensitive), else 0.
    static int buttonType(const DVDLibraryButtonResource &button);
    // The grid of n cells of 90 x 90 in a scroll area of content size W x H.
    struct GridLayout
    {
        QList<QRect> cells;
        float height = 0;
    };
    static GridLayout layoutButtonView(int n, float width, float height);
    // The smallest rectangle holding both, minima and maxima in single precision.
    static QRectF getValidBigRectWithRect(const QRectF &a, const QRectF &b);
    // The largest zoom of item about its centre within canvas and away from the other items
    // (static texts ignored).
    static float getMaxZoomFunction(const QRectF &item, const QRectF &canvas,
        const std::vector<std::pair<int64_t, QRectF>> &others);

    static constexpr int gridWidth = 400;

    explicit ButtonEditWindowController(QWidget *parent = nullptr);
    ~ButtonEditWindowController() override;

    // Loads the dialog from the item (giving it a default text when it has none).
    void updateButtonAttributes(std::shared_ptr<DVDResource> dvd, std::shared_ptr<DVDPage> page,
        std::shared_ptr<DVDPageItem> item, std::shared_ptr<DVDLibraryResource> library);
    // updateButtonAttributes, then runs the dialog application-modal over parent until it
    // closes; returns the dialog's result.
    int showForItem(std::shared_ptr<DVDResource> dvd, std::shared_ptr<DVDPage> page,
        std::shared_ptr<DVDPageItem> item, std::shared_ptr<DVDLibraryResource> library,
        QWidget *parent);

    // Picture (0) or text (1).
    void useImageOrTextAction(int64_t useType);
    void zoomChangedAction(float zoom);
    // Reads the picture on a worker thread; an unreadable one is refused with a message.
    void chooseButtonLocalImagePath(const QString &path);
    bool isLoading() const { return m_loading; }

    float minZoom() const { return m_minZoom; }
    float maxZoom() const { return m_maxZoom; }
    float zoomValue() const { return m_zoomValue; }
    QRectF oldFrame() const { return m_oldFrame; }
    bool isButtonType() const { return m_isButtonType; }
    QList<SingleButtonView *> cells() const { return m_cells; }
    QRadioButton *pictureChoice() const { return m_pictureChoice; }
    QRadioButton *textChoice() const { return m_textChoice; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    QPushButton *chooseImageButton() const { return m_chooseImage; }
    QPushButton *doneButton() const { return m_done; }
    QFileDialog *openPanel() const { return m_openPanel; }

private:
    void initDefaultButtonMediaTextSource();
    void loadButtonVieWithType(int kind);
    void refreshMarks();
    void updateSelfZoomSlider();
    void cellClicked(SingleButtonView *cell);
    void windowDidClose();

    std::shared_ptr<DVDResource> m_dvd;
    std::shared_ptr<DVDPage> m_page;
    std::shared_ptr<DVDPageItem> m_item;
    std::shared_ptr<DVDLibraryResource> m_library;
    int64_t m_buttonUseType = 0;
    bool m_isButtonType = false;
    bool m_loading = false;
    float m_minZoom = 1;
    float m_maxZoom = 1;
    float m_zoomValue = 1;
    QRectF m_oldFrame;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QList<SingleButtonView *> m_cells;
    QRadioButton *m_pictureChoice = nullptr;
    QRadioButton *m_textChoice = nullptr;
    QSlider *m_zoomSlider = nullptr;
    QPushButton *m_chooseImage = nullptr;
    QPushButton *m_done = nullptr;
    QFileDialog *m_openPanel = nullptr;
};
