#include "core/LMObjectContainer.h"

std::shared_ptr<void> LMObjectContainer::object() const
{
    return m_object.get();
}

void LMObjectContainer::setObject(std::shared_ptr<void> object)
{
    // Guarded releases the old object outside its lock: its destructor may do anything,
    // including use this container.
    m_object.set(std::move(object));
}
