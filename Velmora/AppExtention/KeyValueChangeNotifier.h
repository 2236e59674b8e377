#pragma once

#include <QObject>
#include <QString>

// Where the change notices of CommonFunction::flushObject are heard: a control bound to a
// computed value connects here and re-reads the value when its object and key come by. One
// object for the process, living on the main thread.
class KeyValueChangeNotifier : public QObject
{
    Q_OBJECT

public:
    static KeyValueChangeNotifier &shared();

signals:
    // Emitted on the thread that announced the change: connect with Qt::DirectConnection.
    void valueWillChange(const void *object, const QString &key);
    // Emitted on the main thread, on a later pass of its event loop than the announcement.
    void valueDidChange(const void *object, const QString &key);

private:
    KeyValueChangeNotifier() = default;
};
