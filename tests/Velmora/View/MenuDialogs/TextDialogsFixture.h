#pragma once

// The title, text and button dialog tests: the real menu editor on an open project (its
// canvas, item list, design rectangle and document mark), helpers that answer the dialogs'
// window-modal alerts as a person would, and screenshots into build/screenshots.

#include <AppExtention/Convert/DVDPageItem.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/MenuEditorFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace TextDialogsFixture {

inline bool settled(const std::function<bool()> &condition)
{
    return TestSupport::eventually(condition, TestSupport::Between::ProcessEvents);
}

// A text item of the type with its own text, whose media is the item.
inline std::shared_ptr<DVDPageItem> textItem(
    int64_t type, const QString &string, const QRectF &frame)
{
    auto item = MenuEditorFixtures::item(type, frame);
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(string);
    text->setMedia(item);
    item->setTextSource(text);
    return item;
}

// The visible alert, once it is shown; null when none comes.
inline QMessageBox *shownAlert()
{
    QMessageBox *found = nullptr;
    settled([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                found = box;
        return found != nullptr;
    });
    return found;
}

inline QAbstractButton *alertButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Shows the window and makes it the active one, as a person's click on it would.
inline bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Presses Tab from the focused control until the focus reaches target (at most 40 times);
// returns the names of the controls passed, to say where the way stopped.
inline QStringList tabUntil(QWidget *window, const QWidget *target)
{
    QStringList passed;
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
        QWidget *from = QApplication::focusWidget();
        passed << (from ? from->accessibleName() : QStringLiteral("-"));
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
    }
    return passed;
}

// Shows the window active and presses Tab from its first control until the focus reaches
// its one control of that kind, as a person would; null, the test failed with the controls
// passed, when the window or the control is not reached.
template <class Control> Control *tabbedTo(QWidget *window)
{
    if (!showActive(window)) {
        ADD_FAILURE() << "the window did not become active";
        return nullptr;
    }
    Control *control = window->findChild<Control *>();
    if (!control) {
        ADD_FAILURE() << "the window has no such control";
        return nullptr;
    }
    const QStringList passed = tabUntil(window, control);
    if (QApplication::focusWidget() != control) {
        ADD_FAILURE() << "Tab passed " << passed.join(", ").toStdString();
        return nullptr;
    }
    return control;
}

// The titles of the shown windows other than this one (a panel that took the keys, say).
inline QStringList otherShownWindows(const QWidget *window)
{
    QStringList found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget != window && widget->isVisible() && widget->isWindow())
            found << (widget->windowTitle().isEmpty()
                    ? QString::fromLatin1(widget->metaObject()->className())
                    : widget->windowTitle());
    return found;
}

// A person's click into a one-line field, all of its text selected, and the typing.
inline void typeOver(QWidget *field, const QString &typed)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, typed);
}

inline void undoKey(QWidget *focused)
{
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
}

inline void redoKey(QWidget *focused)
{
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

inline void screenshot(QWidget *widget, const QString &name)
{
    const QString folder = TestSupport::buildDir() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + ".png"));
}

// The text style panel, as the title dialog (or the button dialog) has it, over one text
// title of the editor's page.
struct Panel
{
    explicit Panel(TextStylePanel::Mode mode = TextStylePanel::Mode::TitleDialog)
        : title(textItem(DVDPageItem::TextTitle, QStringLiteral("Title"), { 100, 100, 200, 60 }))
        , editor(1, { title })
        , panel(mode, &undo)
    {
        panel.setHost(&editor.controller);
        panel.updateTextMediaAttributes(title);
    }
    std::shared_ptr<EffectTextImage> text() const { return title->textSource(); }

    std::shared_ptr<DVDPageItem> title;
    MenuEditorFixtures::Editor editor;
    QUndoStack undo;
    TextStylePanel panel;
};

} // namespace TextDialogsFixture
