#pragma once

class ButtonEditWindowController;
class MenuEditViewControllerImp;
class TitleTextEditWindowController;

// Joins the title and text dialog and the button dialog to a menu page editor: "Add Text"
// adds a static text to the page shown, and the item bar's edit button opens the dialog of
// the selected item (a title or text title: the title window; a static text: the
// static-text window; a play, previous or next button: the button dialog), each run
// application-modal over the editor's window. GUI thread only.
namespace MenuItemDialogs {

// Makes both dialogs once, owned by the editor, and connects its buttons.
void attach(MenuEditViewControllerImp &editor);
// The dialogs attach made for the editor; null before.
TitleTextEditWindowController *titleTextEditController(const MenuEditViewControllerImp &editor);
ButtonEditWindowController *buttonEditController(const MenuEditViewControllerImp &editor);

} // namespace MenuItemDialogs
