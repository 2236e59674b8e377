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
    // Qt's completion selects the typed files, and while the field has focus drops the rows
    // selected before that are typed no more; it tells them apart by the file model's rows,
    // which the list's rows over the proxy never equal, so every row selected before is
    // toggled off and a typed name is lost from what the panel gives. Run after Qt's, this
    // leaves the rows of the typed files selected, as without the proxy.
    QObject::connect(field, &QLineEdit::textChanged, panel, [panel, field, list, cells] {
        const QString text = field->text();
        const auto *files = qobject_cast<const QFileSystemModel *>(cells->sourceModel());
        if (!field->hasFocus() || !files || text.isEmpty() || text.startsWith(QStringLiteral("//"))
            || text.startsWith(QLatin1Char('\\')))
            return;
        QStringList names;
        if (text.contains(QLatin1Char('"'))) {
            const QStringList tokens = text.split(QLatin1Char('"'));
            for (qsizetype i = 1; i < tokens.size(); i += 2)
                names << tokens[i];
        } else {
            names << text;
        }
        const QDir folder = panel->directory();
        QModelIndexList rows;
        for (const QString &name : names) {
            const QModelIndex row
                = cells->mapFromSource(files->index(folder.absoluteFilePath(name)));
            if (row.isValid() && !rows.contains(row))
                rows << row;
        }
        QItemSelectionModel *selection = list->selectionModel();
        const QModelIndexList selected = selection->selectedRows();
        if (QSet<QModelIndex>(rows.cbegin(), rows.cend())
            == QSet<QModelIndex>(selected.cbegin(), selected.cend()))
            return;
        QItemSelection typed;
        for (const QModelIndex &row : rows)
            typed.select(row, row);
        selection->select(typed, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}
