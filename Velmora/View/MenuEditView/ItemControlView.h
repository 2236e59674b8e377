#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class DVDPageItem;
class QPushButton;

// The small bar that floats on the menu canvas beside the one selected item: an edit button
// labelled by the item's kind and, for a title that opens a sub-menu, a button that shows
// that sub-menu. The editor's controller gives it the item, places it and shows or hides
// it; the bar lays out its buttons and hands their presses to the controller.
//
// Its frame is in menu design units (117 or 257 x 40); the widget geometry is that frame
// mapped through the canvas's transform. GUI thread only.
class ItemControlView : public QWidget
{
    Q_OBJECT
public:
    explicit ItemControlView(QWidget *parent = nullptr);
    ~ItemControlView() override;

    // "Edit Frame" for a title or text title, "Edit Text" for a static text, "Edit" for
    // every other item and for none.
    static QString controlEditTitle(const DVDPageItem *item);
    // A current item that is not a static text and opens a sub page.
    static bool controlGotoSubMenuEnable(const DVDPageItem *item);
    // 257 x 40 with the sub-menu button, else 117 x 40.
    static QSizeF barSize(bool withSubMenu);
    // The x of the edit and sub-menu buttons in bar units: 3 and 116, or 4 alone.
    static double editButtonX(bool withSubMenu) { return withSubMenu ? 3 : 4; }
    static double subMenuButtonX() { return 116; }

    void setCurrentItem(std::shared_ptr<DVDPageItem> item);
    std::shared_ptr<DVDPageItem> currentItem() const { return m_item; }
    QString editTitle() const { return controlEditTitle(m_item.get()); }
    bool gotoSubMenuEnable() const { return controlGotoSubMenuEnable(m_item.get()); }
    // Refreshes the labels and the layout of the buttons.
    void flushControlViewButtonEnable();
    // The bar's frame in design units and the design-to-widget scale of the canvas.
    void setDesignFrame(const QRectF &frame, const QRectF &widgetFrame);
    QRectF designFrame() const { return m_designFrame; }

    // Where a dialog's left edge goes for an item whose frame on the screen is given: 50 to
    // the right of the item's right edge, but never so far that the dialog passes the right
    // edge of a screen that wide. In single precision.
    static float dialogOriginX(const QRectF &itemOnScreen, float screenWidth, float dialogWidth);
    // The current item's frame in screen coordinates; empty without an item or a canvas.
    QRectF currentItemOnScreen() const;
    // Moves the dialog window beside the current item (dialogOriginX on the primary screen);
    // its y stays, or, for a window never placed, is the main window's top plus 60.
    void resetWndFrame(QWidget *window) const;
    void resetStaticTextWndFrame(QWidget *window) const { resetWndFrame(window); }

    QPushButton *controlEditBtn() const { return m_editButton; }
    QPushButton *controlMenuBtn() const { return m_menuButton; }

    // What the buttons do; set by the controller.
    std::function<void()> onEdit;
    std::function<void()> onGotoSubMenu;

private:
    void flushButtonFrameInView();

    std::shared_ptr<DVDPageItem> m_item;
    QPushButton *m_editButton; // child
    QPushButton *m_menuButton; // child
    QRectF m_designFrame;
};
