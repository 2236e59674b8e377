#pragma once

#include "AppExtention/Function/MenuEditViewController.h"
#include "View/MenuEditView/ItemControlView.h"
#include "View/MenuEditView/MenuCanvasBgView.h"
#include "View/MenuEditView/MenuEditCanvasView.h"
#include "View/MenuEditView/NoMenuView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class BackgroundMusicWindowController;
class BackgroundPictureWindowController;
class PlayModeWindowController;
class DVDPage;
class DVDPageItem;
class DVDResource;
class MainWindowController;
class MenuEditShapeView;
class QWidget;

// The controller of the main window's "menu" tab: it shows one menu page at a time on the
// canvas, keeps the current item, the item bar and the canvas in step with the shape view's
// selection, moves between pages, switches the disc between 4:3 and 16:9 and between menus
// and none, deletes static texts and explains by alert what cannot be deleted here. It
// edits the open project's menu model in place and stores nothing of its own.
//
// Made once by the main window's set-up (attachTo), which puts its view in the menu tab.
// The view's widgets are owned by the view; the controller outlives them only through the
// guarded pointers. GUI thread only.
class MenuEditViewControllerImp : public QObject, public MenuEditViewController
{
    Q_OBJECT
public:
    // Shows an alert with that message and its default and "Cancel" buttons, window-modal
    // on the main window; runs onDefault when the default button is chosen.
    using AlertPresenter = std::function<void(
        const QString &message, const QString &defaultButton, std::function<void()> onDefault)>;

    MenuEditViewControllerImp();
    ~MenuEditViewControllerImp() override;

    // Makes the controller and its view and attaches both to the window.
    static std::shared_ptr<MenuEditViewControllerImp> attachTo(MainWindowController &window);

    // The tab's view: the tool strip over the backdrop with the canvas; owned by whoever takes
    // it (the main window's tab), else by the controller.
    QWidget *view() const { return m_view; }
    MenuEditCanvasView *canvasView() const { return m_canvas; }
    MenuEditShapeView *shapeView() const;
    ItemControlView *itemControlView() const { return m_itemControlView; }
    NoMenuView *noMenuView() const { return m_noMenuView; }
    MenuCanvasBgView *backdropView() const { return m_backdrop; }
    QComboBox *aspectControl() const { return m_aspectControl; }
    QCheckBox *noMenuCheckBox() const { return m_noMenuCheckBox; }
    QPushButton *previousPageButton() const { return m_previousButton; }
    QPushButton *nextPageButton() const { return m_nextButton; }

    // --- MenuEditViewController ---
    std::shared_ptr<DVDPage> currentMenu() const override { return m_currentMenu; }
    void displayCanvasView() override;
    void deleteCurrentTextItem() override;
    // The page without the rest of a page change; null (a project closed) also empties the
    // selection.
    void setCurrentMenu(const std::shared_ptr<DVDPage> &page) override;
    void flushDVDPageEditWhenOpen() override;
    QRectF menuCanvasRect() const override;
    ItemList sourceArray() const override;
    ItemList textItemArray() const override;
    void shapeViewSelectionUpdate() override;
    void editCurrentItem() override;
    void b_showAlertMenuEditCanNotDeleteOrDragIn() override;
    void markDocumentEdited() override;

    std::shared_ptr<DVDResource> dvd() const;
    ItemList pageItemArray() const;
    std::shared_ptr<DVDPageItem> currentItem() const override { return m_currentItem; }

    // Shows the page (null does nothing) with an empty selection.
    void updateMenuPage(const std::shared_ptr<DVDPage> &page);
    void previousPageAction();
    void nextPageAction();
    bool hasLastMenu() const;
    bool hasNextMenu() const;
    bool hasSelectedOneItem() const;
    // The page buttons' pictures: "PrePage" and "NextPage" while there is a page to go to,
    // the dim "PrePage2" and "NextPage2" while there is none.
    static QString previousMenuImageName(bool hasLastMenu);
    static QString nextMenuImageName(bool hasNextMenu);
    QImage previousMenuImage() const;
    QImage nextMenuImage() const;

    void updateCurrentItem(const std::shared_ptr<DVDPageItem> &item);
    void clearShapeViewSelection();
    void updateItemControlViewFrame() override;
    // Where the item bar goes for an item's frame: 5 below it when that fits inside the
    // canvas widened by 200 on each side, else 5 above, else below; then kept on the canvas.
    static QRectF itemControlFrame(const QRectF &itemFrame, bool withSubMenu, const QRectF &canvas);

    int aspectIndex() const { return m_aspectIndex; }
    void setAspectIndex(int aspect) { m_aspectIndex = aspect; }
    int lastTimeAspect() const { return m_lastTimeAspect; }
    bool useNoMenu() const { return m_useNoMenu; }
    void setUseNoMenu(bool noMenu) { m_useNoMenu = noMenu; }
    // The aspect control chose aspectIndex: the items are shifted into the new design space.
    void aspectChangedAction();
    // The no-menu check box chose useNoMenu.
    void noMenuCheckButtonAction();
    void b_updateDVDButtonsWithShowPlayButtonStatusChanged();
    bool hasSelectAndSelectedAllPageItemText() const;
    // How far the items move sideways between the two design spaces.
    static double aspectShift();

    void editModeChangedAction();
    void showPlayModeWindowAction();
    void showBackgroundPictureWindowAction();
    void showBackgroundMusicWindowAction();

    void setAlertPresenter(AlertPresenter presenter);

    QPushButton *addTextButton() const { return m_addTextButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView();
    void updateLastNextPageButton();
    // The cover and the enabled state of what acts on the page, after useNoMenu.
    void showNoMenuState();
    void showAlert(
        const QString &message, const QString &defaultButton, std::function<void()> onDefault);

    QPointer<QWidget> m_view;
    QPointer<MenuCanvasBgView> m_backdrop;
    QPointer<MenuEditCanvasView> m_canvas;
    QPointer<ItemControlView> m_itemControlView;
    QPointer<NoMenuView> m_noMenuView;
    QPointer<QComboBox> m_aspectControl;
    QPointer<QCheckBox> m_noMenuCheckBox;
    QPointer<QPushButton> m_previousButton;
    QPointer<QPushButton> m_nextButton;
    QPointer<QPushButton> m_addTextButton;
    QPointer<QPushButton> m_pictureButton;
    QPointer<QPushButton> m_musicButton;
    QPointer<QPushButton> m_playModeButton;
    QPointer<QPushButton> m_videoListButton;
    std::shared_ptr<DVDPage> m_currentMenu;
    std::shared_ptr<DVDPageItem> m_currentItem;
    int m_aspectIndex = 1;
    int m_lastTimeAspect = 1;
    bool m_useNoMenu = false;
    AlertPresenter m_alertPresenter;
    // The page dialogs, made once on first use as children of the main window.
    QPointer<PlayModeWindowController> m_playModeWindow;
    QPointer<BackgroundPictureWindowController> m_pictureWindow;
    QPointer<BackgroundMusicWindowController> m_musicWindow;
};
