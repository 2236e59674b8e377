#include "AppTheme/AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {
const char *const kEntryAnnounced = "accessibleEntryAnnounced";

QAccessibleInterface *comboFactory(const QString &, QObject *object)
{
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new AccessibleComboBox(box);
    return nullptr;
}

// A label's text as a name: without its mnemonic mark and colon ("Files of &type:" gives
// "Files of type").
QString nameOfLabel(const QLabel *label)
{
    QString text;
    const QString shown = label->text();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == QLatin1Char('&') && i + 1 < shown.size())
            ++i;
        text.append(shown.at(i));
    }
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

bool holds(QLayoutItem *item, const QWidget *widget)
{
    if (item->widget() == widget)
        return true;
    const QLayout *layout = item->layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (holds(layout->itemAt(i), widget))
            return true;
    }
    return false;
}

// The innermost grid below layout with a cell that holds widget, itself or in a row of
// controls, and that cell.
const QGridLayout *gridOf(const QLayout *layout, const QWidget *widget, int *row, int *column)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (!holds(item, widget))
            continue;
        if (const QGridLayout *inner = gridOf(item->layout(), widget, row, column))
            return inner;
        const auto *grid = qobject_cast<const QGridLayout *>(layout);
        if (!grid)
            return nullptr;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(i, row, column, &rowSpan, &columnSpan);
        return grid;
    }
    return nullptr;
}

// The label a person reads as box's: the one that has it as its buddy, or else the one just
// before it in its grid, as a file panel's "Look in:" and "Files of type:" stand; empty when
// there is none.
QString labelFor(const QComboBox *box)
{
    const QWidget *window = box->window();
    const auto labels = window ? window->findChildren<QLabel *>() : QList<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->buddy() == box)
            return nameOfLabel(label);
    }
    int row = 0;
    int column = 0;
    const QWidget *parent = box->parentWidget();
    const QGridLayout *grid = parent ? gridOf(parent->layout(), box, &row, &column) : nullptr;
    const QLayoutItem *before
        = grid && column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    if (const auto *label = before ? qobject_cast<const QLabel *>(before->widget()) : nullptr)
        return nameOfLabel(label);
    return {};
}
} // namespace

AccessibleComboBox::AccessibleComboBox(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
    // Qt announces a new entry as a change of the name, which is the purpose here: the
    // entry is announced as the text it replaces; connected once for a box, even should its
    // interface be made again.
    if (box->property(kEntryAnnounced).toBool())
        return;
    box->setProperty(kEntryAnnounced, true);
    QObject::connect(box, &QComboBox::currentTextChanged, box,
        [box, shown = box->currentText()](const QString &text) mutable {
            const QString before = std::exchange(shown, text);
            if (box->isEditable())
                return;
            QAccessibleTextUpdateEvent event(box, 0, before, text);
            QAccessible::updateAccessibility(&event);
        });
}

void AccessibleComboBox::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(comboFactory);
        return true;
    }();
    (void)installed;
}

QComboBox *AccessibleComboBox::box() const
{
    return static_cast<QComboBox *>(object());
}

QString AccessibleComboBox::entry() const
{
    const QComboBox *combo = box();
    return combo->isEditable() && combo->lineEdit() ? combo->lineEdit()->text()
                                                    : combo->currentText();
}

void *AccessibleComboBox::interface_cast(QAccessible::InterfaceType type)
{
    // An editable combo box's field gives its own text.
    if (type == QAccessible::TextInterface && !box()->isEditable())
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleComboBox::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        // A combo box without a purpose of its own is named by its label, as the file
        // panels' are, or else by its entry, as Qt names it.
        QString purpose = box()->accessibleName();
        if (purpose.isEmpty())
            purpose = labelFor(box());
        return purpose.isEmpty() ? entry() : purpose;
    }
    case QAccessible::Value:
        return entry();
    case QAccessible::Accelerator:
        return QKeySequence(Qt::ALT | Qt::Key_Down).toString(QKeySequence::NativeText);
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleComboBox::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.hasPopup = true;
    state.expanded = box()->view() && box()->view()->isVisible();
    state.editable = box()->isEditable();
    return state;
}

int AccessibleComboBox::childCount() const
{
    return box()->isEditable() && box()->lineEdit() ? 2 : 1;
}

QAccessibleInterface *AccessibleComboBox::child(int index) const
{
    if (index == 0)
        return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->isEditable())
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
}

int AccessibleComboBox::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (child->object() == box()->view())
        return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit())
        return 1;
    return -1;
}

QStringList AccessibleComboBox::actionNames() const
{
    return { pressAction(), showMenuAction() };
}

void AccessibleComboBox::doAction(const QString &actionName)
{
    if (actionName != pressAction() && actionName != showMenuAction())
        return;
    // Opens the list the way Alt+Down does; a second press closes it again.
    if (box()->view()->isVisible())
        box()->hidePopup();
    else
        box()->showPopup();
}

QStringList AccessibleComboBox::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == pressAction() || actionName == showMenuAction())
        return { QKeySequence(Qt::ALT | Qt::Key_Down).toString(QKeySequence::NativeText) };
    return {};
}

void AccessibleComboBox::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int AccessibleComboBox::selectionCount() const
{
    return 0;
}

void AccessibleComboBox::addSelection(int, int) { }

void AccessibleComboBox::removeSelection(int) { }

void AccessibleComboBox::setSelection(int, int, int) { }

int AccessibleComboBox::cursorPosition() const
{
    return 0;
}

void AccessibleComboBox::setCursorPosition(int) { }

QString AccessibleComboBox::text(int startOffset, int endOffset) const
{
    const QString shown = entry();
    const int start = std::clamp(startOffset, 0, int(shown.size()));
    const int end
        = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
    return shown.mid(start, end - start);
}

int AccessibleComboBox::characterCount() const
{
    return int(entry().size());
}

QRect AccessibleComboBox::characterRect(int) const
{
    return {};
}

int AccessibleComboBox::offsetAtPoint(const QPoint &) const
{
    return -1;
}

void AccessibleComboBox::scrollToSubstring(int, int) { }

QString AccessibleComboBox::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
