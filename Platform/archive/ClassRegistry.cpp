/*
 * Keeps the process-wide table of archivable classes, indexed by name and by C++ type.
 * Registration fills both indexes under one lock; ancestry questions walk the superclass names
 * through repeated lookups, each taking the lock anew.
 */
#include "archive/ClassRegistry.h"

#include "archive/Object.h"
#include "base/PlatformLog.h"

#include <QHash>

#include <mutex>
#include <unordered_map>

namespace Platform {

namespace {

using ClassInfo = ClassRegistry::ClassInfo;

struct Registry
{
    std::mutex lock;
    // Entries are never removed, so pointers into the map stay valid.
    std::unordered_map<QString, ClassInfo *> byName;
    std::unordered_map<std::type_index, ClassInfo *> byType;
};

Registry &registry()
{
    // Built on first use, so static initialisers in other source files can register in whatever
    // order they run.
    static Registry *r = new Registry; // lives to the end of the process
    return *r;
}

} // namespace

bool ClassRegistry::addClass(ClassInfo info)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    // The first registration of a name wins, and a later one changes nothing.
    if (r.byName.count(info.name)) {
        qCWarning(lcPlatform) << "class registered twice:" << info.name;
        return false;
    }
    auto *stored = new ClassInfo(std::move(info));
    r.byName.emplace(stored->name, stored);
    // A type registered under two names keeps its first entry here, so lookup by type gives the
    // first name.
    r.byType.emplace(stored->type, stored);
    return true;
}

const ClassRegistry::ClassInfo *ClassRegistry::find(const QString &name)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ClassRegistry::ClassInfo *ClassRegistry::find(std::type_index type)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

QStringList ClassRegistry::classChain(const QString &name)
{
    QStringList chain;
    QString current = name;
    // The bound guards against a registration mistake that makes a loop.
    while (!current.isEmpty() && current != QLatin1String("NSObject") && chain.size() < 64) {
        chain << current;
        const ClassInfo *info = find(current);
        // An unregistered name ends the walk: an unknown "Foo" yields "Foo", "NSObject".
        current = info ? info->superName : QString();
    }
    chain << QStringLiteral("NSObject");
    return chain;
}

ObjectPtr ClassRegistry::create(const QString &name)
{
    const ClassInfo *info = find(name);
    // The lock is already released, so the constructor may use the registry itself.
    return info ? info->create() : ObjectPtr();
}

bool ClassRegistry::isKindOf(const QString &name, const QString &ancestor)
{
    return classChain(name).contains(ancestor);
}

} // namespace Platform
