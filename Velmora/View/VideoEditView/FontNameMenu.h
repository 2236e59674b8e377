#pragma once

#include <QComboBox>

// A popup of font family names whose open list draws every name in its own font at 11
// points. When the list closes, the highlighted item goes back to its plain title (with
// none highlighted, the current one, when currentWhenNoneHighlighted), so the closed button
// reads in the control's font; the next opening styles it again. GUI thread only.
class FontNameMenu : public QComboBox
{
public:
    explicit FontNameMenu(QWidget *parent = nullptr, bool currentWhenNoneHighlighted = false);

    // Whether the item at index carries its styled title.
    bool isStyled(int index) const;
    void clearStyledTitle(int index);

    void showPopup() override;
    void hidePopup() override;

    // The font a styled title is drawn in.
    static QFont styledFont(const QString &family);

private:
    bool m_currentWhenNoneHighlighted;
};
