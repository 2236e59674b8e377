#pragma once

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <functional>

// Shows a produced file or folder in the user's file manager: selected in its folder through
// the file manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems), or, where no
// file manager answers that, by opening the folder that holds it. GUI thread.
class BurnDVDReveal
{
public:
    using OpenUrl = std::function<bool(const QUrl &folder)>;

    // Called on the GUI thread when neither way could show the item: no file manager on the
    // bus, and the desktop's handler missing, unable to start or failed.
    using Unrevealed = std::function<void()>;

    // On the session bus, falling back to the desktop's handler for folders. False when
    // neither way could start; unrevealed runs then, or later when the handler fails.
    static bool reveal(const QString &path, const Unrevealed &unrevealed = {});
    static bool reveal(const QString &path, const QDBusConnection &bus, const OpenUrl &openFolder);
    // The desktop's handler for folders: xdg-open from PATH's absolute folders only, through
    // Platform::ChildProcess, reaped on a thread of its own. False when it cannot start;
    // failed runs on the GUI thread when it started and then failed.
    static bool openWithDesktop(
        const QUrl &folder, const QProcessEnvironment &environment, const Unrevealed &failed = {});
    // Only the D-Bus call; false when no file manager answered it.
    static bool showItems(const QString &path, const QDBusConnection &bus);
};
