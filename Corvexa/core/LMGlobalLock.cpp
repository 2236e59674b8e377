#include "core/LMGlobalLock.h"

std::recursive_mutex &LMGlobalLock::mutex()
{
    // Never destroyed: decoders may still close from static destructors at exit.
    static std::recursive_mutex *lock = new std::recursive_mutex;
    return *lock;
}
