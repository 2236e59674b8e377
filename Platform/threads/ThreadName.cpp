/*
 * Cuts thread names to the kernel's limit and applies them to the calling thread.
 */
#include "threads/ThreadName.h"

#include <pthread.h>

namespace Platform {

QByteArray threadName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= 15)
        return bytes;
    qsizetype cut = 15;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut backs up to that
    // character's first byte.
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

void nameThisThread(const QString &name)
{
    pthread_setname_np(pthread_self(), threadName(name).constData());
}

} // namespace Platform
