#pragma once

#include <QString>

// Shows a produced file or folder in the user's file manager: selected in its folder through
// the file manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems), or, where no
// file manager offers that, by opening the folder that holds it. GUI thread.
class BurnDVDReveal
{
public:
    // False when neither way worked.
    static bool reveal(const QString &path);
    // Only the D-Bus call; false when no file manager answered.
    static bool showItems(const QString &path);
};
