/*
 * Helpers that create named widgets, convert between slider positions, field text and stored
 * numbers, and pass edits on to the menu editor. The functions taking a host resolve it through
 * editor(), so a null host means the registered editor; redrawCanvas and markDocumentEdited turn
 * to ControllerFunction when there is none either.
 */
#include "View/MenuDialogs/MenuDialogControls.h"

#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/Int2PercentTransformer.h"
#include "AppExtention/ValueTransformer.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QUndoStack>

#include <cmath>

namespace MenuDialogControls {

QSlider *namedSlider(const QString &name, int min, int max, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(min, max);
    slider->setAccessibleName(name);
    return slider;
}

QPushButton *namedButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    return button;
}

int percentPosition(double fraction)
{
    // Half a percent is added away from zero before the transformer cuts off the fraction: 0.28999
    // becomes 0.29499 and gives 29, and -0.28999 gives -29.
    const double halfStep = fraction < 0 ? -0.005 : 0.005;
    return ValueTransformer::intValue(
        Int2PercentTransformer().transformedValue(fraction + halfStep));
}

double fractionOfPosition(int position)
{
    return Int2PercentTransformer().reverseTransformedValue(position).toDouble();
}

MenuEditViewController *editor(MenuEditViewController *host)
{
    return host ? host : ControllerFunction::menuEditController().get();
}

void redrawCanvas(MenuEditViewController *host)
{
    if (auto *found = editor(host))
        found->displayCanvasView();
    else
        ControllerFunction::displayMenuCanvas();
}

void markDocumentEdited(MenuEditViewController *host)
{
    if (auto *found = editor(host))
        found->markDocumentEdited();
    else
        ControllerFunction::appDelegate().setDocumentEdited(true);
}

void drawCellMark(QPainter &painter, const QRectF &bounds, double fillAlpha)
{
    QPainterPath mark;
    // The 2-wide pen is centred on this outline and reaches one unit beyond it, so the inset of 3
    // keeps the stroke inside the bounds.
    mark.addRoundedRect(bounds.adjusted(3, 3, -3, -3), 5, 5);
    QColor fill(Qt::yellow);
    // Passed on unclamped, so fillAlpha has to lie within 0 to 1.
    fill.setAlphaF(float(fillAlpha));
    // Keeps the antialiasing hint from carrying over into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(mark, fill);
    painter.strokePath(mark, QPen(Qt::yellow, 2));
    painter.restore();
}

void hideTabBar(QTabWidget *tabs)
{
    tabs->tabBar()->hide();
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    tabs->setFocusPolicy(Qt::NoFocus);
}

void takeFocusOnBackgroundClick(QWidget *window)
{
    // Click focus only: the window stays out of the Tab chain.
    if (window)
        window->setFocusPolicy(Qt::ClickFocus);
}

void addUndoActions(QWidget *window, QUndoStack *stack)
{
    if (!window || !stack)
        return;
    // The window owns both actions, while the stack keeps their text and enabled state in step
    // with what can be undone or redone.
    QAction *undo = stack->createUndoAction(window, QStringLiteral("Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *redo = stack->createRedoAction(window, QStringLiteral("Redo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction *action : { undo, redo }) {
        action->setShortcutContext(Qt::WindowShortcut);
        // Adding the actions to the window itself makes their shortcuts work without a menu or
        // toolbar that shows them.
        window->addAction(action);
    }
}

void itemChanged(MenuEditViewController *host)
{
    if (auto *found = editor(host))
        found->updateItemControlViewFrame();
    redrawCanvas(host);
}

void showValue(QLineEdit *field, const ValueTransformer &transformer, double value)
{
    // The transformer's result type picks the format: a string is shown as it is, a real with
    // QString::number's default six significant digits (1234.5678 shows as 1234.57), anything else
    // as a whole number.
    const Platform::Value shown = transformer.transformedValue(value);
    if (shown.type() == Platform::Value::Type::String)
        field->setText(shown.toString());
    else if (shown.type() == Platform::Value::Type::Real)
        field->setText(QString::number(shown.toDouble()));
    else
        field->setText(QString::number(shown.toInt64()));
}

double fieldValue(const QLineEdit *field, const ValueTransformer &transformer)
{
    const double value = transformer.reverseTransformedValue(field->text().trimmed()).toDouble();
    // NaN and infinity become 0, so callers can compute with the result unchecked. A finite number
    // is not limited to any range here; that is left to the caller.
    return std::isfinite(value) ? value : 0.0;
}

} // namespace MenuDialogControls
