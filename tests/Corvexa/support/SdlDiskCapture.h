#pragma once

// What an audio graph plays, captured through SDL's disk driver into a scratch file.

#include <QString>

class LMAudioGraph;

namespace SdlDiskCapture {

// Points SDL's disk driver at <scratch>/<name> (removed first) and answers that path. SDL
// reads the driver's name once, when its audio starts, so the disk driver is chosen only
// when no SDL audio ran yet in this process.
QString prepare(const QString &name);
// Whether the started graph plays on an SDL device of the disk driver.
bool capturing(const LMAudioGraph &graph);

} // namespace SdlDiskCapture
