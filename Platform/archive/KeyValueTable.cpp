/*
 * Looks up named property accessors through a chain of tables, from a class's own table to its
 * bases.
 */
#include "archive/KeyValueTable.h"

namespace Platform {

void KeyValueTable::add(Accessor accessor)
{
    for (Accessor &existing : m_accessors) {
        if (existing.key == accessor.key) {
            // Replaced in place, so the key keeps its original position in keys().
            existing = std::move(accessor);
            return;
        }
    }
    m_accessors.push_back(std::move(accessor));
}

const KeyValueTable::Accessor *KeyValueTable::find(const QString &key) const
{
    for (const KeyValueTable *table = this; table; table = table->m_base) {
        for (const Accessor &a : table->m_accessors) {
            // Points into the vector, so adding to that table afterwards may invalidate it.
            if (a.key == key)
                return &a;
        }
    }
    return nullptr;
}

QStringList KeyValueTable::keys() const
{
    QStringList out = m_base ? m_base->keys() : QStringList();
    for (const Accessor &a : m_accessors) {
        if (!out.contains(a.key))
            out << a.key;
    }
    return out;
}

} // namespace Platform
