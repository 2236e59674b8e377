/*
 * install() registers a handler that passes each guarded block and its catch block to
 * runGuarded(), with lcVelmora() as the log category.
 */
#include "AppExtention/AppTryBlock.h"

#include "AppExtention/VelmoraLog.h"

#include <base/ExtentionPrivate.h>

namespace AppTryBlock {

void install()
{
    ExtentionPrivate::setTryBlockHandler(
        [](const QString &target, const std::function<void()> &block,
            const std::function<void()> &catchBlock) {
            ExtentionPrivate::runGuarded(lcVelmora(), target, block, catchBlock);
        });
}

} // namespace AppTryBlock
