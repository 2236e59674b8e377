#pragma once

#include <archive/KeyListCoding.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Keyed archiving, copying and saving for a model class from one list: the names of
// its archived properties (allCoderKeys), each reachable through key-value access.
// A subclass registers itself with Platform::ClassRegistry (so archives can make it),
// returns its keys in a fixed order, and gives every property its default in the
// constructor: decoding starts from a default-constructed object, so a key missing
// from an older archive keeps that default.
class CodingBase : public Platform::KeyListCoding
{
public:
    CodingBase();
    ~CodingBase() override;

    // A new instance of this object's class with every key copied: a shallow copy
    // whose object values are shared with this object. Null for an unregistered class.
    std::shared_ptr<CodingBase> copy() const;

    // Writes the keys as the top level of a keyed archive, always atomically (the new
    // file replaces the old one only once it is complete), creating missing folders.
    // Answers whether the file was written; the flag is kept for callers and unused.
    bool writeToFile(const QString &path, bool atomically) const;
    // Applies the keys present in the file. Every value is decoded and checked first
    // and applied only when all of them are good, so a bad or partial file leaves the
    // object unchanged. Answers whether the file was applied.
    bool loadWithContentsOfFile(const QString &path);

    // The objects this one owns, for walks over a model's graph; back-links are left out
    // (they form the loops a tree with links to its parents has). Empty here.
    virtual std::vector<Platform::ObjectPtr> ownedObjects() const;
    // Lets go of what this object owns, so that objects owning each other in a circle are
    // freed. Nothing here.
    virtual void releaseOwned();

protected:
    // Appends a non-null object, or the non-null objects of a list, to a list of owned ones.
    template <class T>
    static void addOwned(std::vector<Platform::ObjectPtr> &owned, const std::shared_ptr<T> &child)
    {
        if (child)
            owned.push_back(child);
    }
    template <class List>
    static void addOwned(std::vector<Platform::ObjectPtr> &owned, const List &list)
    {
        for (const auto &child : list)
            addOwned(owned, child);
    }
};
