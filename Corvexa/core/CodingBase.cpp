/*
 * Copies, saves and loads an object by walking the keys that allCoderKeys gives, so a subclass
 * gets all three from its key list. Saving builds the whole archive in memory before it touches
 * the disk, and loading decodes every value into a list before it touches the object. A failure is
 * logged and comes back as null or false.
 */
#include "core/CodingBase.h"

#include "core/CorvexaLog.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <archive/PropertyListCheck.h>
#include <base/ExtentionPrivate.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>
#include <vector>

// The initializer is run for its side effect, the registration during static initialization; the
// bool just gives it something to initialize.
static const bool registered = Platform::ClassRegistry::add<CodingBase>(
    QStringLiteral("CodingBase"), QStringLiteral("NSObject"));

CodingBase::CodingBase() = default;

CodingBase::~CodingBase() = default;

std::vector<Platform::ObjectPtr> CodingBase::ownedObjects() const
{
    return {};
}

void CodingBase::releaseOwned() { }

std::shared_ptr<CodingBase> CodingBase::copy() const
{
    // The cast also gives null when the registry makes an object that is not a CodingBase, so both
    // cases end in the warning below.
    auto made = std::dynamic_pointer_cast<CodingBase>(Platform::ClassRegistry::create(className()));
    if (!made) {
        qCWarning(lcCorvexa) << "cannot copy" << description() << ": class not registered";
        return {};
    }
    for (const QString &key : allCoderKeys())
        copyTo(*made, key);
    return made;
}

bool CodingBase::writeToFile(const QString &path, bool atomically) const
{
    Q_UNUSED(atomically) // always atomic
    bool written = false;
    // A return inside the block leaves only the lambda; written then stays false and becomes the
    // answer.
    ExtentionPrivate::tryBlock(description(), [&] {
        Platform::KeyedArchiver archiver;
        for (const QString &key : allCoderKeys())
            encoder(archiver, key);
        const QByteArray data = archiver.finishEncoding();
        if (archiver.failed()) {
            qCWarning(lcCorvexa) << "not saved" << path << ":" << archiver.errorString();
            return;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        // A short write, as on a full disk, counts as a failure just like a file that does not
        // open.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            qCWarning(lcCorvexa) << "not saved" << path << ":" << file.errorString();
            file.cancelWriting();
            return;
        }
        written = file.commit();
        if (!written)
            qCWarning(lcCorvexa) << "not saved" << path << ":" << file.errorString();
    });
    return written;
}

bool CodingBase::loadWithContentsOfFile(const QString &path)
{
    bool loaded = false;
    ExtentionPrivate::tryBlock(description(), [&] {
        QString error;
        const QByteArray data = Platform::PropertyListCheck::readFile(
            path, Platform::PropertyListCheck::project, &error);
        if (!error.isEmpty()) {
            qCWarning(lcCorvexa) << "not loaded" << path << ":" << error;
            return;
        }
        Platform::KeyedUnarchiver coder(data, Platform::PropertyListCheck::project);
        // Holds the values until all have passed: with keys a, b and c, a wrong type in c leaves a
        // and b decoded here but never set.
        std::vector<std::pair<QString, Platform::Value>> decoded;
        for (const QString &key : allCoderKeys()) {
            if (coder.failed())
                break;
            // A skipped key keeps the object's current value, which is the default only if nothing
            // has changed it since construction.
            if (!coder.containsValueForKey(key))
                continue;
            Platform::Value value = coder.decodeObject(key);
            // Failing the coder ends the loop at its next check; the rejected value still joins
            // the list, but the check after the loop returns before any is applied.
            if (!coder.failed() && !acceptsValueForKey(key, value))
                coder.fail(QStringLiteral("\"%1\" has a value of the wrong type").arg(key));
            decoded.emplace_back(key, std::move(value));
        }
        if (coder.failed()) {
            qCWarning(lcCorvexa) << "not loaded" << path << ":" << coder.errorString();
            return;
        }
        for (const auto &[key, value] : decoded)
            setValueForKey(key, value);
        loaded = true;
    });
    return loaded;
}
