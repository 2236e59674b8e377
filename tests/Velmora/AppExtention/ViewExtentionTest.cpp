/*
 * Exercises helpers that move the keyboard focus to a view, convert points between screen, window
 * and y-up coordinates, and turn arrow keys into unit steps. The focus and screen tests each build
 * an EditingWindow, a real window that is shown and activated; the others need no shown window.
 * Null views are expected to be harmless: moving the focus does nothing, yUpPoint hands the point
 * back, and the screen conversions give (0, 0).
 */
#include <AppExtention/ViewExtention.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The child widgets are created without a parent; adding them to the layout gives them to window,
// which deletes them.
struct EditingWindow
{
    QWidget window;
    QLineEdit *field = new QLineEdit;
    QPushButton *button = new QPushButton(QStringLiteral("OK"));
    QLabel *label = new QLabel(QStringLiteral("Label"));
    int finished = 0;

    EditingWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addWidget(label);
        // The screen points used below, (150, 170) and (130, 190), fall inside this rectangle.
        window.setGeometry(100, 80, 200, 150);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QObject::connect(field, &QLineEdit::editingFinished, [this] { ++finished; });
    }

    // Focus arrives through the event loop, so this waits for it and returns false if it does not
    // come. Callers must stop then, as no editing would be under way to end.
    bool startEditing()
    {
        field->setFocus();
        if (!TestSupport::eventually(
                [&] { return field->hasFocus(); }, TestSupport::Between::ProcessEvents))
            return false;
        field->setText(QStringLiteral("12"));
        return true;
    }
};

TEST(ViewExtentionWidgets, MakeFirstResponderEndsEditing)
{
    // The view is picked by a function because the widgets do not exist until each case builds its
    // window.
    const struct
    {
        const char *what;
        QWidget *(*view)(EditingWindow &);
        bool viewTakesFocus;
    } cases[] = {
        { "a view that takes focus", [](EditingWindow &w) -> QWidget * { return w.button; }, true },
        { "a view that takes none", [](EditingWindow &w) -> QWidget * { return w.label; }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window per case starts finished at 0 and carries no focus over.
        EditingWindow w;
        ASSERT_TRUE(w.startEditing());
        QWidget *view = c.view(w);
        ViewExtention::makeFirstResponder(view);
        EXPECT_FALSE(w.field->hasFocus());
        EXPECT_EQ(w.finished, 1);
        // The label cannot take the focus, so there the field has to lose it without another
        // widget gaining it.
        EXPECT_EQ(view->hasFocus(), c.viewTakesFocus);
        EXPECT_EQ(w.field->text(), QStringLiteral("12"));
    }
    ViewExtention::makeFirstResponder(nullptr); // does nothing
}

TEST(ViewExtentionWidgets, YUpPointsCountFromTheLowerLeft)
{
    QWidget view;
    view.resize(200, 100);
    EXPECT_EQ(ViewExtention::yUpPoint(&view, QPointF(10, 0)), QPointF(10, 100));
    EXPECT_EQ(ViewExtention::yUpPoint(&view, QPointF(10, 100)), QPointF(10, 0));
    // The y value becomes height minus y: 100 - 30 = 70.
    EXPECT_EQ(ViewExtention::yUpPoint(&view, QPointF(5, 30)), QPointF(5, 70));
    EXPECT_EQ(ViewExtention::yUpPoint(nullptr, QPointF(5, 30)), QPointF(5, 30));
}

TEST(ViewExtentionWidgets, ScreenPoints)
{
    EditingWindow w;
    const QPointF screen(150.0, 170.0);
    // Window coordinates, not the view's.
    EXPECT_EQ(ViewExtention::convertScreenPointToBasePoint(w.label, screen),
        w.window.mapFromGlobal(screen));
    EXPECT_EQ(ViewExtention::convertScreenPointToBasePoint(&w.window, screen),
        w.window.mapFromGlobal(screen));
    // Shows that the label's own coordinates differ from the window's here; otherwise the first
    // check could not tell the two apart.
    EXPECT_NE(w.label->mapFromGlobal(screen), w.window.mapFromGlobal(screen));
    EXPECT_EQ(ViewExtention::convertScreenPointToBasePoint(nullptr, screen), QPointF(0, 0));

    QCursor::setPos(130, 190);
    // The position is read back because a platform may not move the cursor as asked.
    const QPoint cursor = QCursor::pos();
    EXPECT_EQ(ViewExtention::currentScreenPoint(w.label), QPointF(w.label->mapFromGlobal(cursor)));
    EXPECT_EQ(ViewExtention::currentScreenPoint(nullptr), QPointF(0, 0));
}

} // namespace

// Up is +1 because y grows upward here, unlike in Qt's widget coordinates. Other keys give an
// empty optional, which a caller can tell from a step of (0, 0).
TEST(ViewExtention, ArrowKeysStepOneUnitYUp)
{
    EXPECT_EQ(ViewExtention::arrowKeyStep(Qt::Key_Up), QPointF(0, 1));
    EXPECT_EQ(ViewExtention::arrowKeyStep(Qt::Key_Down), QPointF(0, -1));
    EXPECT_EQ(ViewExtention::arrowKeyStep(Qt::Key_Left), QPointF(-1, 0));
    EXPECT_EQ(ViewExtention::arrowKeyStep(Qt::Key_Right), QPointF(1, 0));
    EXPECT_FALSE(ViewExtention::arrowKeyStep(Qt::Key_Space).has_value());
}
