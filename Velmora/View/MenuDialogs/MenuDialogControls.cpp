#include "View/MenuDialogs/MenuDialogControls.h"

#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/Int2PercentTransformer.h"

#include <QDialog>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>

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
    mark.addRoundedRect(bounds.adjusted(3, 3, -3, -3), 5, 5);
    QColor fill(Qt::yellow);
    fill.setAlphaF(float(fillAlpha));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(mark, fill);
    painter.strokePath(mark, QPen(Qt::yellow, 2));
    painter.restore();
}

void runNoButtonOnReturn(QDialog *dialog)
{
    if (!dialog)
        return;
    // The buttons of the panels it owns (file and colour panels) are their own windows'.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->window() != dialog)
            continue;
        button->setDefault(false);
        button->setAutoDefault(false);
    }
}

void takeFocusOnBackgroundClick(QWidget *window)
{
    // Click focus only: the window stays out of the Tab chain.
    if (window)
        window->setFocusPolicy(Qt::ClickFocus);
}

} // namespace MenuDialogControls
