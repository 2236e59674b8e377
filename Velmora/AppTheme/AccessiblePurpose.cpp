#include "AppTheme/AccessiblePurpose.h"

#include "AppTheme/AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTextDocumentFragment>

namespace {
const char *const kValueLabel = "accessibleValueLabel";

class ValueLabelInterface : public QAccessibleWidget
{
public:
    explicit ValueLabelInterface(QLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Description)
            return QAccessibleWidget::text(t);
        const QString shown = static_cast<const QLabel *>(widget())->text();
        return Qt::mightBeRichText(shown) ? QTextDocumentFragment::fromHtml(shown).toPlainText()
                                          : shown;
    }
};

QAccessibleInterface *valueLabelFactory(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(kValueLabel).toBool())
        return new ValueLabelInterface(label);
    return nullptr;
}
class NamedCellsModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::AccessibleTextRole && index.isValid()
            && QIdentityProxyModel::data(index, Qt::DisplayRole).toString().isEmpty()) {
            const QString column = headerData(index.column(), Qt::Horizontal).toString();
            return column.isEmpty() ? QStringLiteral("none")
                                    : QStringLiteral("%1: none").arg(column);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Selects the list's rows of the files named in the panel's field, in one change at most:
// while the field has focus those rows alone, else beside the rows selected; none for a
// network path. completes: Qt's completion is taken out, so this does all of its work.
void selectTypedRows(const QFileDialog &panel, const QLineEdit &field, QAbstractItemView &list,
    const QIdentityProxyModel &cells, bool completes)
{
    const QString text = field.text();
    QItemSelectionModel *selection = list.selectionModel();
    if (text.startsWith(QStringLiteral("//")) || text.startsWith(QLatin1Char('\\'))) {
        if (completes && selection->hasSelection())
            selection->clearSelection();
        return;
    }
    const auto *files = qobject_cast<const QFileSystemModel *>(cells.sourceModel());
    const bool focused = field.hasFocus();
    if (!files || (!focused && !completes) || (text.isEmpty() && !focused))
        return;
    QStringList names;
    if (text.contains(QLatin1Char('"'))) {
        const QStringList tokens = text.split(QLatin1Char('"'));
        for (qsizetype i = 1; i < tokens.size(); i += 2)
            names << tokens[i];
    } else if (!text.isEmpty()) {
        names << text;
    }
    const QDir folder = panel.directory();
    // In the order typed, which is the order the panel gives the files in.
    QModelIndexList rows;
    for (const QString &name : names) {
        const QModelIndex row = cells.mapFromSource(files->index(folder.absoluteFilePath(name)));
        if (row.isValid() && !rows.contains(row))
            rows << row;
    }
    const QModelIndexList selected = selection->selectedRows();
    if (focused ? rows == selected
                : QSet<QModelIndex>(selected.cbegin(), selected.cend())
                      .contains(QSet<QModelIndex>(rows.cbegin(), rows.cend())))
        return;
    QItemSelection typed;
    for (const QModelIndex &row : rows)
        typed.select(row, row);
    selection->select(typed,
        (focused ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
            | QItemSelectionModel::Rows);
}
} // namespace

void AccessiblePurpose::nameComboBox(QComboBox *box, const QString &purpose)
{
    AccessibleComboBox::install();
    // Read before the factory was in place, it keeps Qt's interface until that is dropped.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box);
    if (made && !dynamic_cast<AccessibleComboBox *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    box->setAccessibleName(purpose);
    box->setAccessibleDescription(purpose);
}

void AccessiblePurpose::nameValueLabel(QLabel *label, const QString &purpose)
{
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    (void)installed;
    label->setProperty(kValueLabel, true);
    // A label made with its text may have its plain interface already (a reader asked, or
    // setText announced the text); dropped, the next query makes the value label's.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(label);
    if (made && !dynamic_cast<ValueLabelInterface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    label->setAccessibleName(purpose);
}

void AccessiblePurpose::nameFontPanel(QFontDialog *panel)
{
    const auto labels = panel->findChildren<QLabel *>();
    for (QLineEdit *field : panel->findChildren<QLineEdit *>()) {
        if (!field->accessibleName().isEmpty() || !field->focusProxy())
            continue;
        for (const QLabel *label : labels) {
            if (label->buddy() == field->focusProxy()) {
                field->setAccessibleName(QString(label->text()).remove(QLatin1Char('&')));
                break;
            }
        }
    }
}

void AccessiblePurpose::nameFilePanelCells(QFileDialog *panel)
{
    auto *cells = new NamedCellsModel(panel);
    panel->setProxyModel(cells);
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = panel->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!field || !list)
        return;
    // Qt's completion selects the typed files, and while the field has focus toggles off,
    // one change each, the rows selected before that are typed no more; it tells them apart
    // by the file model's rows, which the list's rows over the proxy never equal, so every
    // row selected before is toggled off and a typed name is lost. With forty names that is
    // forty changes a keystroke, each read again by the panel and told to a screen reader,
    // and the window stops answering while they are typed. Ours takes its place and makes
    // one change at most; where Qt's cannot be taken out, ours runs after it and leaves the
    // rows of the typed files selected, as without the proxy.
    const bool replaced = QObject::disconnect(
        field, SIGNAL(textChanged(QString)), panel, SLOT(_q_autoCompleteFileName(QString)));
    QObject::connect(field, &QLineEdit::textChanged, panel, [panel, field, list, cells, replaced] {
        selectTypedRows(*panel, *field, *list, *cells, replaced);
    });
}
