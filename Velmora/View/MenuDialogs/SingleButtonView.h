#pragma once

#include "View/MenuDialogs/ResourceCellView.h"

#include <QPointer>
#include <QRectF>

#include <memory>

class ButtonEditWindowController;
class DVDLibraryButtonResource;
class DVDPageItem;

// One cell of the button dialog's picture grid: a template button or one of the user's own
// button pictures, drawn fitted into its image rectangle and marked while it is the selected
// button's picture. A left press gives the selected button this picture, while the dialog
// edits a button item.
//
// The resource belongs to the template library or the project's own buttons, so the cell
// holds it weakly; the dialog is non-owning. GUI thread only.
class SingleButtonView : public ResourceCellView
{
    Q_OBJECT
public:
    SingleButtonView(const std::shared_ptr<DVDLibraryButtonResource> &source,
        ButtonEditWindowController *controller, QWidget *parent = nullptr);

    // Null once its owner dropped it.
    std::shared_ptr<DVDLibraryButtonResource> btnSource() const { return m_btnSource.lock(); }
    ButtonEditWindowController *controller() const { return m_controller; }
    // The button the dialog edits; null without one.
    std::shared_ptr<DVDPageItem> currentMedia() const;
    // The selected button's picture is this cell's (isEqualToResource).
    bool isCurrentPicture() const;
    // The click: the button takes this picture when the dialog edits a button item.
    void mouseDown();

private:
    std::weak_ptr<DVDLibraryButtonResource> m_btnSource;
    QPointer<ButtonEditWindowController> m_controller;
};
