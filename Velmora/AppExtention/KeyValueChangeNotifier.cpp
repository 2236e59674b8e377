#include "AppExtention/KeyValueChangeNotifier.h"

KeyValueChangeNotifier &KeyValueChangeNotifier::shared()
{
    // Never destroyed: a notice may still be queued when static objects go away.
    static KeyValueChangeNotifier *notifier = new KeyValueChangeNotifier;
    return *notifier;
}
