#pragma once

#include <vector>

// Positions joined by what they use: two positions that use one thing (any key, compared by
// address) are in one group, and so through chains of them. Work on one thing must not run
// on two threads at once, so each group is done in turn on one thread and the groups side
// by side.
namespace SharedGroups {

// The groups of positions 0 to keys.size() - 1, in the order of their first position, each
// ascending; keys[i] are what position i uses (null keys join nothing).
std::vector<std::vector<int>> groupsOf(const std::vector<std::vector<const void *>> &keys);

} // namespace SharedGroups
