/*
 * Creates the title and text dialog and the button dialog as named children of the menu page
 * editor and wires them to its widgets. The lookup functions find them again by those names, so
 * the editor needs no members for them. The handlers ask the editor for its current page or item
 * when they run, so one pair of dialogs serves whatever is shown.
 */
#include "Controller/MenuItemDialogs.h"

#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "Controller/MenuEditViewControllerImp.h"
#include "View/MenuDialogs/ButtonEditWindowController.h"
#include "View/MenuDialogs/TitleTextEditWindowController.h"
#include "View/MenuEditView/MenuEditShapeView.h"

#include <QPointer>
#include <QPushButton>

namespace MenuItemDialogs {

void attach(MenuEditViewControllerImp &editor)
{
    // A title dialog that is already there means attach has run, so a second call neither
    // duplicates the dialogs nor connects the button twice.
    if (titleTextEditController(editor))
        return;
    // Made once with the editor, so their set-up has run before the first use.
    auto *title = new TitleTextEditWindowController(&editor);
    // titleTextEditController searches for exactly this name; changed here alone, it would return
    // null and the check above would no longer stop a second set-up.
    title->setObjectName(QStringLiteral("titleTextEditController"));
    title->setHost(&editor);
    auto *button = new ButtonEditWindowController(&editor);
    button->setObjectName(QStringLiteral("buttonEditController"));
    button->setHost(&editor);
    MenuEditViewControllerImp *host = &editor;
    // A proportional resize on the canvas stops where the title dialog's zoom would.
    if (MenuEditShapeView *shape = editor.shapeView())
        shape->setMaxZoomWithMedia([dialog = QPointer<TitleTextEditWindowController>(title)](
                                       const DVDPageItem &item) -> std::optional<double> {
            // The shape view can outlive the dialog, since the main window's tab may own the view;
            // the guarded pointer is then null and no limit is given.
            if (!dialog)
                return std::nullopt;
            return double(dialog->getMaxZoomWithMedia(item));
        });

    // The title dialog is the connection's context object, so the connection ends when the dialog
    // is destroyed.
    if (QPushButton *addText = editor.addTextButton())
        QObject::connect(addText, &QPushButton::clicked, title, [host] {
            const auto page = host->currentMenu();
            if (!page)
                return;
            TitleTextEditWindowController::addTextMediaAction(*page, host->menuCanvasRect());
            // The text has been added to the page by now, so the canvas is redrawn with it in
            // place.
            host->displayCanvasView();
            host->markDocumentEdited();
        });
    if (ItemControlView *bar = editor.itemControlView())
        bar->onEdit = [bar, host, title, button] {
            const auto item = host->currentItem();
            if (!item)
                return;
            // The bar places each dialog beside the item.
            switch (item->type()) {
            case DVDPageItem::Title:
            case DVDPageItem::TextTitle:
                // Placed before editing starts, so the window opens beside the item.
                bar->resetWndFrame(title->window());
                title->editTitleItem(item);
                break;
            // Static text uses the same controller as titles but a separate window with its own
            // placement.
            case DVDPageItem::StaticText:
                bar->resetStaticTextWndFrame(title->staticTextEditWindow());
                title->editStaticText(item);
                break;
            case DVDPageItem::PlayButton:
            case DVDPageItem::PreviousButton:
            case DVDPageItem::NextButton:
                bar->resetWndFrame(button->window());
                button->editButtonItem(item);
                break;
            // Other item types have no dialog here, so the edit button does nothing for them.
            default:
                break;
            }
        };
}

TitleTextEditWindowController *titleTextEditController(const MenuEditViewControllerImp &editor)
{
    return editor.findChild<TitleTextEditWindowController *>(
        QStringLiteral("titleTextEditController"), Qt::FindDirectChildrenOnly);
}

ButtonEditWindowController *buttonEditController(const MenuEditViewControllerImp &editor)
{
    return editor.findChild<ButtonEditWindowController *>(
        QStringLiteral("buttonEditController"), Qt::FindDirectChildrenOnly);
}

} // namespace MenuItemDialogs
