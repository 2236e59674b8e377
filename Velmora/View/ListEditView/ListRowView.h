#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class CodingBase;
#include "View/ListEditView/ListTableView.h"
class QLabel;

// What the three rows of the content list share: the list they are laid out in, the part
// of the row that counts as the row (contentRect; the strip to its left carries the tree
// lines), the selection of their object at a press, and the translucent picture of the row
// that a drag shows, rendered at the press on the GUI thread.
class ListRowView : public QWidget
{
    Q_OBJECT
public:
    explicit ListRowView(ListTableView *list);

    // Where the row's content begins, from its left edge.
    virtual double contentLeft() const = 0;
    // In the row's coordinates, and in the list's.
    QRectF contentRect() const;
    QRectF contentFrame() const;
    // The object shown; null once it is gone.
    virtual std::shared_ptr<CodingBase> object() const = 0;
    // The selection type a press on the row makes (1 media, 2 title, 3 page).
    virtual int64_t selectionType() const = 0;
    bool isSelected() const;
    ListTableView *list() const { return m_list.data(); }

    // A label of the rows' look: STIXGeneral 16, light grey, on no background; presses on
    // it reach the row, so that a press anywhere on a row selects it.
    static QLabel *makeLabel(QWidget *parent);

    // Selects the row's object, as a press on it does; a page row also makes its page current.
    virtual void select();

protected:
    void fillSelection(class QPainter &painter) const;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<ListTableView> m_list;
};
