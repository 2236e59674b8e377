/*
 * Puts a Qt::FontRole font on the items just before the list opens and takes it off one item after
 * it closes; the role itself is the record of which items are styled.
 */
#include "View/VideoEditView/FontNameMenu.h"

#include <QAbstractItemView>

FontNameMenu::FontNameMenu(QWidget *parent, bool currentWhenNoneHighlighted)
    : QComboBox(parent)
    , m_currentWhenNoneHighlighted(currentWhenNoneHighlighted)
{
}

QFont FontNameMenu::styledFont(const QString &family)
{
    QFont font(family);
    font.setPointSize(11);
    return font;
}

bool FontNameMenu::isStyled(int index) const
{
    return itemData(index, Qt::FontRole).isValid();
}

void FontNameMenu::clearStyledTitle(int index)
{
    // An index of -1, which currentIndex gives when nothing is current, is skipped here.
    if (index >= 0 && index < count())
        setItemData(index, QVariant(), Qt::FontRole);
}

void FontNameMenu::showPopup()
{
    for (int i = 0; i < count(); ++i) {
        // Items still styled from an earlier opening are left alone.
        if (!isStyled(i))
            setItemData(i, styledFont(itemText(i)), Qt::FontRole);
    }
    QComboBox::showPopup();
}

void FontNameMenu::hidePopup()
{
    const QModelIndex highlighted = view() ? view()->currentIndex() : QModelIndex();
    QComboBox::hidePopup();
    if (highlighted.isValid())
        clearStyledTitle(highlighted.row());
    else if (m_currentWhenNoneHighlighted)
        clearStyledTitle(currentIndex());
}
