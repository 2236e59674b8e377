#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDLibraryButtonResource;
class DVDLibraryResource;
class DVDPageItem;
class DVDResource;
class MenuEditViewController;

class QRadioButton;
class QSlider;
class QTabWidget;
class QUndoStack;
class QWidget;
class ResourceCellView;
class ResourceGridView;
class TextShadowPanel;
class TextStylePanel;

// The button dialog: edits the selected play, previous or next button of the menu page in
// place, with no cancel. A button shows a picture (a template button or the user's own, of
// the button's kind only) scaled by a zoom, or a text styled with the text style panel (its
// changes and the text itself undoable) and the shadow controls. Runs application-modal
// (exec); closing marks the document edited, however it closes.
//
// The controller owns its window and panels; the items, the template library and the
// project's custom buttons belong to the project. The host editor is non-owning. GUI thread
// only.
class ButtonEditWindowController : public QObject
{
    Q_OBJECT
public:
    // The refusal shown when an own picture cannot be read.
    using AlertPresenter = std::function<void(QWidget *parent, const QString &message)>;

    explicit ButtonEditWindowController(QObject *parent = nullptr);
    ~ButtonEditWindowController() override;

    void setHost(MenuEditViewController *host);
    // The template library and the disc; null for the open project's.
    void setLibrary(std::shared_ptr<DVDLibraryResource> library);
    void setDisc(std::shared_ptr<DVDResource> dvd) { m_dvd = std::move(dvd); }
    void setAlertPresenter(AlertPresenter presenter) { m_alertPresenter = std::move(presenter); }

    // Entry point: loads the dialog from the item and runs it application-modally where the
    // item bar placed it; returns when it is closed.
    void editButtonItem(const std::shared_ptr<DVDPageItem> &item);
    // Loads the dialog from the item (null changes nothing).
    void updateButtonAttributes(const std::shared_ptr<DVDPageItem> &item);
    QDialog *window() const { return m_window; }

    // CustomButtonType of a resource's name: 1 for a name ending in "-pre", else 2 for
    // "-play", else 3 for "-next", else 0; case-sensitive.
    static int buttonType(const DVDLibraryButtonResource &button);
    // The pictures the grid shows for a kind: the template buttons of that kind (all of them
    // for 0), then the project's own buttons whose type is that kind.
    static std::vector<std::shared_ptr<DVDLibraryButtonResource>> buttonsOfKind(
        int kind, const DVDLibraryResource *library, const DVDResource *dvd);
    // The default text of a button that has none: "Play" (11), "Previous" (12), else "Next",
    // the default font at 30 points, no backdrop, purple backdrop colour.
    static void initDefaultButtonMediaTextSource(const std::shared_ptr<DVDPageItem> &item);

    void setButtonUseType(int type); // then useImageOrTextAction
    void useImageOrTextAction();
    void setZoomValue(float zoom); // then zoomChangedAction
    void zoomChangedAction();
    // The grid cell's click: the item's picture becomes that resource (when a button item).
    void selectButtonAt(int index);
    void selectButtonResource(const std::shared_ptr<DVDLibraryButtonResource> &button);
    // The picture chooser's OK: a new own button of the item's kind from the file, selected
    // and added to the project. A file that does not read as a picture is refused with an
    // alert and changes nothing; returns whether it was taken.
    bool takeButtonLocalImageFile(const QString &path);
    void chooseButtonLocalImageAction();
    void loadButtonVieWithType(int kind);
    void layoutButtonView();

    int buttonUseType() const { return m_buttonUseType; }
    bool isButtonType() const { return m_isButtonType; }
    float minZoom() const { return m_minZoom; }
    float maxZoom() const { return m_maxZoom; }
    float zoomValue() const { return m_zoomValue; }
    QRectF oldFrame() const { return m_oldFrame; }
    std::shared_ptr<DVDPageItem> currentMedia() const { return m_item; }
    std::vector<ResourceCellView *> buttonCells() const;
    std::vector<std::shared_ptr<DVDLibraryButtonResource>> gridButtons() const
    {
        return m_gridButtons;
    }
    TextStylePanel *textEditView() const { return m_textPanel; }
    TextShadowPanel *shadowControlView() const { return m_shadowPanel; }
    QTabWidget *tabView() const { return m_tabs; }
    QWidget *zoomControlView() const { return m_zoomControlView; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    QRadioButton *pictureRadio() const { return m_pictureRadio; }
    QRadioButton *textRadio() const { return m_textRadio; }
    QUndoStack *undoStack() const { return m_undoStack; }

private:
    void buildWindow();
    void updateSelfZoomSlider();
    void flushZoomControlViewSuperview();
    void showZoomSlider();
    void redraw();
    // The item changed: the item bar follows it and the canvas is redrawn.
    void itemChanged();
    void markEdited();
    // The closing work: an emptied text takes its words back, the item bar follows the item,
    // the document is marked edited.
    void windowClosed();
    MenuEditViewController *host() const;
    std::shared_ptr<DVDLibraryResource> library() const;
    std::shared_ptr<DVDResource> disc() const;
    int currentKind() const;

    MenuEditViewController *m_host = nullptr;
    std::shared_ptr<DVDLibraryResource> m_library;
    std::shared_ptr<DVDResource> m_dvd;
    std::shared_ptr<DVDPageItem> m_item;
    AlertPresenter m_alertPresenter;
    int m_buttonUseType = 0;
    bool m_isButtonType = false;
    float m_minZoom = 0;
    float m_maxZoom = 1;
    float m_zoomValue = 1;
    QRectF m_oldFrame;
    bool m_loading = false;

    QPointer<QDialog> m_window;
    QUndoStack *m_undoStack = nullptr;
    TextStylePanel *m_textPanel = nullptr;
    TextShadowPanel *m_shadowPanel = nullptr;
    QTabWidget *m_tabs = nullptr;
    ResourceGridView *m_grid = nullptr;
    QWidget *m_zoomControlView = nullptr;
    QWidget *m_tempZoomContainerView = nullptr;
    QSlider *m_zoomSlider = nullptr;
    QRadioButton *m_pictureRadio = nullptr;
    QRadioButton *m_textRadio = nullptr;
    std::vector<std::shared_ptr<DVDLibraryButtonResource>> m_gridButtons;
};
