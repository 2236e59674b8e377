#pragma once

// Cue sheets: the tracks of a sheet as dictionaries, for splitting one audio file (or a few)
// into clips. Pure text work, callable from any thread.

#include <archive/Value.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace DecodeCueFile {

// One dictionary per TRACK line, in sheet order. Keys, when the sheet gives them:
//   "title", "performer"        strings
//   "gap_start", "track_start"  INDEX 00 and INDEX 01, microseconds (int64)
//   "start"                     the larger of the two (absent ones count as 0)
//   "stop"                      the next track's start, when that is later and the next
//                               track plays from the same file; the last track has none
//   "file"                      the FILE in effect at the TRACK line; absent before any
// Malformed lines are skipped.
std::vector<Platform::ValueMap> decodeCueString(const QString &text);

// One line split at spaces and tabs; a double- or single-quoted section is one token without
// its quotes (what stood right before the opening quote is dropped). Empty tokens are dropped.
QStringList componentsSeparatedByCueSpace(const QString &line);

// "mm:ss:ff" (frames of 1/75 s) as microseconds, truncated; 0 unless there are exactly three
// parts.
int64_t fftimeFromCueTime(const QString &time);

} // namespace DecodeCueFile
