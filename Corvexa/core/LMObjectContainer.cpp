#include "core/LMObjectContainer.h"

std::shared_ptr<void> LMObjectContainer::object() const
{
    std::lock_guard lock(m_mutex);
    return m_object;
}

void LMObjectContainer::setObject(std::shared_ptr<void> object)
{
    {
        std::lock_guard lock(m_mutex);
        m_object.swap(object);
    }
    // The old object, now in the parameter, is released outside the lock: its destructor
    // may do anything, including use this container.
}
