#pragma once

#include <QtGlobal>

#include <algorithm>
#include <iterator>

// Neighbour lookups in ordered lists (pages, titles, media, menu items), for any list with
// a value_type: QList<T>, std::vector<T>, usually of std::shared_ptr. An object is found
// at its first equal element (operator==); what is absent, or outside the list, is a
// value-initialised T (nullptr for pointers).
namespace ViewExtention {

template <class List> using Element = typename List::value_type;

// The index of the first element equal to object, or -1.
template <class List> qsizetype indexOfObject(const List &list, const Element<List> &object)
{
    const auto found = std::find(std::begin(list), std::end(list), object);
    return found == std::end(list) ? -1 : qsizetype(std::distance(std::begin(list), found));
}

template <class List> Element<List> safeObjectAtIndex(const List &list, qsizetype index)
{
    if (index < 0 || index >= qsizetype(std::size(list)))
        return {};
    return *std::next(std::begin(list), index);
}

template <class List> Element<List> firstObject(const List &list)
{
    return safeObjectAtIndex(list, 0);
}

// The element offset places after obj (before it, for a negative offset).
template <class List>
Element<List> object(const List &list, const Element<List> &obj, qsizetype offset)
{
    const qsizetype index = indexOfObject(list, obj);
    if (index < 0)
        return {};
    // Compared this way round so that no offset can overflow the sum.
    if (offset < -index || offset >= qsizetype(std::size(list)) - index)
        return {};
    return safeObjectAtIndex(list, index + offset);
}

template <class List> Element<List> nextObject(const List &list, const Element<List> &obj)
{
    return object(list, obj, 1);
}

template <class List> Element<List> previousObject(const List &list, const Element<List> &obj)
{
    return object(list, obj, -1);
}

template <class List>
Element<List> previousNextObject(const List &list, const Element<List> &obj, bool isPre)
{
    return isPre ? previousObject(list, obj) : nextObject(list, obj);
}

} // namespace ViewExtention
