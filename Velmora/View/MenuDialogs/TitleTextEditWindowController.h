#pragma once

#include <QDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <vector>

class DVDLibraryResource;
class DVDPage;
class DVDPageItem;
class MediaData;
class MenuEditViewController;
class QButtonGroup;
class QCheckBox;
class QComboBox;

class PictureWell;
class QLineEdit;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QUndoStack;
class QWidget;
class ResourceCellView;
class ResourceGridView;
class TextShadowPanel;
class TextStylePanel;

// The title and text item dialog: edits one item of the menu page in place, with no cancel
// and no copy. The title window ("Frame Edit") switches a title between a rounded picture,
// a framed picture and text, scales it within its zoom limits, picks its template frame, the
// picture it shows (the moving clip, a still at a chosen time, a picture file) and its
// shadow; the static-text window shows only the text style and shadow panels. Both windows
// run application-modal (exec); closing either marks the document edited, however it
// closes. Also adds new static texts to a page.
//
// The controller owns both windows and the one instance of each panel; the items belong
// to their pages. The host editor is non-owning. GUI thread only.
class TitleTextEditWindowController : public QObject
{
    Q_OBJECT
public:
    explicit TitleTextEditWindowController(QObject *parent = nullptr);
    ~TitleTextEditWindowController() override;

    // The editor whose canvas, item bar, item list and canvas rectangle the dialog uses;
    // null for the registered editor (ControllerFunction::menuEditController).
    void setHost(MenuEditViewController *host);
    // The template library of the frame grid; null for the open project's.
    void setLibrary(std::shared_ptr<DVDLibraryResource> library);

    // Entry points: load the window from the item and run it application-modally where the
    // item bar placed it. Return when it is closed.
    void editTitleItem(const std::shared_ptr<DVDPageItem> &item);
    void editStaticText(const std::shared_ptr<DVDPageItem> &item);

    // Loads the title window from the item (a title or text title); null changes nothing.
    void updateWndSettingWhenEditTitleMedia(const std::shared_ptr<DVDPageItem> &item);
    // Puts the text style panel in the static-text window and loads both panels from the
    // item (null loads nothing).
    void loadStaticTextEditWindow(const std::shared_ptr<DVDPageItem> &item);
    QDialog *window() const { return m_window; }
    QDialog *staticTextEditWindow() const { return m_textEditWindow; }

    // 30 / the item's width; and the largest zoom about its centre on the host's canvas,
    // clear of the page's other items but static texts.
    float getMinZoomWithMedia(const DVDPageItem &item) const;
    float getMaxZoomWithMedia(const DVDPageItem &item) const;

    // A new static text ("Text Here", shadow on at 45 degrees, blur 4, offset 3, black)
    // centred on the canvas, appended to the page's items; returns it. The caller marks the
    // document edited.
    static std::shared_ptr<DVDPageItem> addTextMediaAction(DVDPage &page, const QRectF &canvas);

    // --- actions (each writes the item at once) ---
    void setRadioSelectIndex(int index); // then useImageOrTextTitleRadioAction
    void useImageOrTextTitleRadioAction();
    void setUseFrame(bool on); // then checkUseFrameButtonAction
    void checkUseFrameButtonAction();
    void setZoomValue(float zoom); // then zoomChangedAction
    void zoomChangedAction();
    void roundChangeUseSlider();
    // The field's value clamped to 0 to 1.
    void roundChangeUseField();
    void setUseImageType(int type); // then imageFromTypePopBtnChanged
    void imageFromTypePopBtnChanged();
    // Clamps to 0 to the clip's duration (microseconds) and takes the still again.
    void setVideoImageFromTime(int64_t time);
    void saveCurrentItemVideoImage();
    // The picture chooser's OK (or a picture dropped): the item's picture file image.
    void takeLocalImageFile(const QString &path);
    void localImageDragInAction(const QImage &image);
    void selectFrameAt(int index);

    // --- state ---
    int radioSelectIndex() const { return m_radioSelectIndex; }
    bool useImageTitle() const { return m_useImageTitle; }
    bool useTextTitle() const { return m_useTextTitle; }
    bool useFrame() const { return m_useFrame; }
    float minZoom() const { return m_minZoom; }
    float maxZoom() const { return m_maxZoom; }
    float zoomValue() const { return m_zoomValue; }
    QRectF oldFrame() const { return m_oldFrame; }
    double titleRoundValue() const { return m_titleRoundValue; }
    int useImageType() const { return m_useImageType; }
    bool canEditVideoImage() const { return m_canEditVideoImage; }
    int64_t videoImageFromTime() const { return m_videoImageFromTime; }
    QImage videoImage() const { return m_videoImage; }
    QImage localImage() const { return m_localImage; }
    PictureWell *localImageWell() const { return m_localImageWell; }
    std::shared_ptr<DVDPageItem> currentMedia() const { return m_item; }

    // --- controls ---
    TextStylePanel *textEditView() const { return m_textPanel; }
    TextShadowPanel *shadowControlView() const { return m_shadowPanel; }
    QTabWidget *titleTypeTabView() const { return m_tabs; }
    QCheckBox *useFrameCheckBox() const { return m_useFrameCheckBox; }
    QRadioButton *pictureRadio() const { return m_pictureRadio; }
    QRadioButton *textRadio() const { return m_textRadio; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    QLineEdit *roundField() const { return m_roundField; }
    QComboBox *imageTypePopup() const { return m_imageTypePopup; }
    QLineEdit *videoTimeField() const { return m_videoTimeField; }
    QUndoStack *undoStack() const { return m_undoStack; }
    std::vector<ResourceCellView *> frameCells() const;
    // Lays the frame cells out for the grid's content width.
    void layoutFrameView();

private:
    void buildWindow();
    void buildStaticTextWindow();
    QWidget *buildImageTypeControls();
    void loadFrameView();
    void updateAllAttriWhenWindowOpen();
    void updateFrameAttributes();
    void updateSelfZoomSlider();
    void updateTitleUseImage();
    void showPictureMode(bool framed);
    void showZoomSlider();
    void showLocalImage();
    void showTab(int index);
    void redraw();
    void repositionItemBar();
    void markEdited();
    // Either window's closing work: an emptied text takes its words back, the item bar
    // follows the item, the document is marked edited.
    void windowClosed();
    MenuEditViewController *host() const;
    std::shared_ptr<MediaData> currentMediaMediaData() const;
    QRectF canvasRect() const;

    MenuEditViewController *m_host = nullptr;
    std::shared_ptr<DVDLibraryResource> m_library;
    std::shared_ptr<DVDPageItem> m_item;

    int m_radioSelectIndex = 0;
    bool m_useImageTitle = true;
    bool m_useTextTitle = false;
    bool m_useFrame = true;
    float m_minZoom = 0;
    float m_maxZoom = 1;
    float m_zoomValue = 0;
    QRectF m_oldFrame;
    double m_titleRoundValue = 0.1;
    int m_useImageType = 0;
    bool m_canEditVideoImage = false;
    int64_t m_videoImageFromTime = 0;
    int64_t m_videoDuration = 0;
    QImage m_videoImage;
    QImage m_localImage;
    bool m_loading = false;

    QPointer<QDialog> m_window;
    QPointer<QDialog> m_textEditWindow;
    QUndoStack *m_undoStack = nullptr;
    TextStylePanel *m_textPanel = nullptr;
    TextShadowPanel *m_shadowPanel = nullptr;
    QWidget *m_imageTypeControlView = nullptr;
    QTabWidget *m_tabs = nullptr;
    QRadioButton *m_pictureRadio = nullptr;
    QRadioButton *m_textRadio = nullptr;
    QButtonGroup *m_radioGroup = nullptr;
    QCheckBox *m_useFrameCheckBox = nullptr;
    QSlider *m_zoomSlider = nullptr;
    QSlider *m_roundSlider = nullptr;
    QLineEdit *m_roundField = nullptr;
    QComboBox *m_imageTypePopup = nullptr;
    QStackedWidget *m_imageTabView = nullptr;
    QSlider *m_imageFromTimeSlider = nullptr;
    QLineEdit *m_videoTimeField = nullptr;
    PictureWell *m_localImageWell = nullptr;
    ResourceGridView *m_frameGrid = nullptr;
    QWidget *m_roundImageContainer = nullptr;
    QWidget *m_frameImageContainer = nullptr;
    QWidget *m_roundShadowContainer = nullptr;
    QWidget *m_frameShadowContainer = nullptr;
    QWidget *m_textContainer = nullptr;
    QWidget *m_textTitleShadowContainer = nullptr;
    QWidget *m_textEditContainer = nullptr;
    QWidget *m_textShadowContainer = nullptr;
};
