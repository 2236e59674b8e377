#include "View/MenuDialogs/MenuDialogControls.h"

#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"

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

} // namespace MenuDialogControls
