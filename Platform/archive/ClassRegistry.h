#pragma once

#include "archive/Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <typeindex>

namespace Platform {

class Object;

// Names archivable classes. Decoding makes only registered classes, so an archive from
// outside cannot choose what gets constructed. Registration usually happens once per
// class from a static initialiser in its source file:
//     static const bool registered = Platform::ClassRegistry::add<Foo>("Foo", "CodingBase");
class ClassRegistry
{
public:
    struct ClassInfo
    {
        QString name;
        QString superName; // "NSObject" for a root class
        std::type_index type = typeid(void);
        std::function<ObjectPtr()> create;
    };

    template <class T> static bool add(const QString &name, const QString &superName)
    {
        return addClass(ClassInfo {
            name, superName, typeid(T), [] { return ObjectPtr(std::make_shared<T>()); } });
    }
    static bool addClass(ClassInfo info);

    // Null when not registered.
    static const ClassInfo *find(const QString &name);
    static const ClassInfo *find(std::type_index type);

    // The name followed by its ancestors' names, ending with "NSObject".
    static QStringList classChain(const QString &name);
    // A new instance made by the default constructor; null for an unknown name.
    static ObjectPtr create(const QString &name);
    // True when the class named is the class named ancestor or derives from it.
    static bool isKindOf(const QString &name, const QString &ancestor);
};

} // namespace Platform
