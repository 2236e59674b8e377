#include "Controller/MenuItemDialogs.h"

#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "Controller/MenuEditViewControllerImp.h"
#include "View/MenuDialogs/ButtonEditWindowController.h"
#include "View/MenuDialogs/TitleTextEditWindowController.h"

#include <QPushButton>
#include <QWidget>

namespace MenuItemDialogs {

void attach(MenuEditViewControllerImp &editor)
{
    if (titleTextEditController(editor))
        return;
    // Made once with the editor, so their set-up has run before the first use.
    auto *title = new TitleTextEditWindowController(&editor);
    title->setObjectName(QStringLiteral("titleTextEditController"));
    title->setHost(&editor);
    auto *button = new ButtonEditWindowController(&editor);
    button->setObjectName(QStringLiteral("buttonEditController"));
    button->setHost(&editor);
    MenuEditViewControllerImp *host = &editor;

    if (QPushButton *addText = editor.addTextButton())
        QObject::connect(addText, &QPushButton::clicked, title, [host] {
            const auto page = host->currentMenu();
            if (!page)
                return;
            TitleTextEditWindowController::addTextMediaAction(*page, host->menuCanvasRect());
            host->displayCanvasView();
            host->markDocumentEdited();
        });
    if (ItemControlView *bar = editor.itemControlView())
        bar->onEdit = [host, title, button] {
            const auto item = host->currentItem();
            if (!item)
                return;
            QWidget *window = host->view() ? host->view()->window() : nullptr;
            switch (item->type()) {
            case DVDPageItem::Title:
            case DVDPageItem::TextTitle:
                title->editTitleItem(item, window);
                break;
            case DVDPageItem::StaticText:
                title->editStaticText(item, window);
                break;
            case DVDPageItem::PlayButton:
            case DVDPageItem::PreviousButton:
            case DVDPageItem::NextButton:
                button->editButtonItem(item, window);
                break;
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
