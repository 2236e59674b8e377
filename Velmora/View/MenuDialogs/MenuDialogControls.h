#pragma once

#include <QString>

class MenuEditViewController;
class QLineEdit;
class QPainter;
class QRectF;
class QPushButton;
class QSlider;
class QTabWidget;
class QUndoStack;
class QWidget;
class ValueTransformer;

// The named controls the title, text and button dialogs build: each carries its accessible
// name. GUI thread only.
namespace MenuDialogControls {

// A horizontal slider of that range.
QSlider *namedSlider(const QString &name, int min, int max, QWidget *parent);
// A push button showing the text, named by it.
QPushButton *namedButton(const QString &text, QWidget *parent);

// The editor a dialog works with: the host given (non-owning), else the registered one;
// null when there is none.
MenuEditViewController *editor(MenuEditViewController *host);
// A percentage slider's position of a fraction (0.5 is 50), through Int2PercentTransformer,
// rounded: a stored 0.29 may read back as 0.28999, which the transformer alone truncates to
// 28. And the fraction of a position (50 is 0.5).
int percentPosition(double fraction);
double fractionOfPosition(int position);

// Redraws the editor's canvas (or asks the registered editor through ControllerFunction).
void redrawCanvas(MenuEditViewController *host);
// Marks the open project edited through the editor, or directly without one.
void markDocumentEdited(MenuEditViewController *host);

// The mark of the chosen cell of a picture grid: the bounds inset by 3 as a rounded
// rectangle (radius 5) filled yellow at that alpha and stroked yellow, 2 wide.
void drawCellMark(QPainter &painter, const QRectF &bounds, double fillAlpha);

// Hides the tab bar of pages that other controls choose. The tab widget leaves the Tab chain
// with it: it hands the focus to its bar, which, hidden, takes none, so Tab stayed put.
void hideTabBar(QTabWidget *tabs);

// A click on the window's own background takes the focus, which ends editing in a text
// field (its value is applied as when the field is left).
void takeFocusOnBackgroundClick(QWidget *window);

// The window's Undo (Ctrl+Z) and Redo (Ctrl+Shift+Z) over the stack, wherever the focus is in
// it; a focused text field keeps the keys for its own typing.
void addUndoActions(QWidget *window, QUndoStack *stack);
// After a change of the editor's current item: the item bar placed beside it again and the
// canvas redrawn.
void itemChanged(MenuEditViewController *host);

// A value shown in a field through the transformer, and the field's text read back through
// it (0 for no number).
void showValue(QLineEdit *field, const ValueTransformer &transformer, double value);
double fieldValue(const QLineEdit *field, const ValueTransformer &transformer);

} // namespace MenuDialogControls
