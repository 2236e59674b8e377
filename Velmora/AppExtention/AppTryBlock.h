#pragma once

// The application's guarded call: ExtentionPrivate::tryBlock (Platform/base), which the media
// engine's archiving base and the application call alike, logging under the application's
// category. install() registers it as the process's implementation; start-up calls it once
// before any project is loaded, and it may be called again (from any thread).
namespace AppTryBlock {

void install();

} // namespace AppTryBlock
