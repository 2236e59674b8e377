#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// The name as the kernel keeps it: at most 15 bytes, cut on a character boundary.
QByteArray threadName(const QString &name);

// Names the calling thread (threadName), as debuggers, top -H and the thread sanitizer show
// it. Every thread the libraries start names itself first.
void nameThisThread(const QString &name);

} // namespace Platform
