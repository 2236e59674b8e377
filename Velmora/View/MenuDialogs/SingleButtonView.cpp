/*
 * Ties a picture cell to a library button by binding the base class's marked and onClick to
 * isCurrentPicture and mouseDown. Both look up the dialog and the resource afresh at each call, so
 * once either is gone the cell is unmarked and a press does nothing. The picture itself was handed
 * to the base at construction and is still drawn.
 */
#include "View/MenuDialogs/SingleButtonView.h"

#include "AppExtention/Convert/DVDPageItem.h"
#include "View/MenuDialogs/ButtonEditWindowController.h"

#include <menus/DVDLibraryButtonResource.h>

SingleButtonView::SingleButtonView(const std::shared_ptr<DVDLibraryButtonResource> &source,
    ButtonEditWindowController *controller, QWidget *parent)
    : ResourceCellView(
        source ? source->image() : QImage(), source ? source->name() : QString(), parent)
    , m_btnSource(source)
    , m_controller(controller)
{
    marked = [this] { return isCurrentPicture(); };
    onClick = [this] { mouseDown(); };
}

std::shared_ptr<DVDPageItem> SingleButtonView::currentMedia() const
{
    return m_controller ? m_controller->currentMedia() : nullptr;
}

bool SingleButtonView::isCurrentPicture() const
{
    const auto item = currentMedia();
    const auto current = item ? item->buttonResource() : nullptr;
    const auto source = btnSource();
    return current && source && current->isEqualToResource(source);
}

void SingleButtonView::mouseDown()
{
    const auto source = btnSource();
    if (m_controller && source && m_controller->isButtonType())
        m_controller->selectButtonResource(source);
}
