/*
 * Gives tile widgets a list-item interface that asks the tile for its selected state at each
 * query, so no copy can go stale. For an object that is no tile the factory returns null, and Qt
 * goes on to the factories installed earlier.
 */
#include "AppTheme/AccessibleTile.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {
class TileInterface : public QAccessibleWidget
{
public:
    explicit TileInterface(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::ListItem)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        if (const auto *tile = dynamic_cast<const AccessibleTile *>(widget()))
            state.selected = tile->isTileSelected();
        return state;
    }
};

QAccessibleInterface *tileFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // AccessibleTile is not a QObject, so qobject_cast can't reach it from the widget.
    if (widget && dynamic_cast<AccessibleTile *>(widget))
        return new TileInterface(widget);
    return nullptr;
}
} // namespace

void AccessibleTile::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(tileFactory);
        return true;
    }();
    (void)installed;
}
