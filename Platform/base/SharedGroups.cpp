/*
 * Splits positions into groups linked by shared keys. The first pass merges the sets of positions
 * that meet at a key; the second collects positions by their set's root, numbering groups as they
 * first appear.
 */
#include "base/SharedGroups.h"

#include <algorithm>
#include <map>

namespace SharedGroups {

std::vector<std::vector<int>> groupsOf(const std::vector<std::vector<const void *>> &keys)
{
    // Union-find over the positions, joined through the keys they share.
    std::vector<int> root(keys.size());
    for (size_t i = 0; i < root.size(); ++i)
        root[i] = int(i);
    const auto find = [&](int i) {
        while (root[size_t(i)] != i)
            i = root[size_t(i)] = root[size_t(root[size_t(i)])];
        return i;
    };
    std::map<const void *, int> user;
    for (size_t i = 0; i < keys.size(); ++i) {
        for (const void *key : keys[i]) {
            if (!key)
                continue;
            const auto [at, added] = user.emplace(key, int(i));
            if (!added) {
                const int a = find(at->second), b = find(int(i));
                // The smaller root wins, so a set's root is its first position: keys {p}, {q}, {p,
                // q} end with roots 0, 0, 0 and one group.
                root[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    }
    std::vector<std::vector<int>> groups;
    std::map<int, size_t> groupOf;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto [at, added] = groupOf.emplace(find(int(i)), groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(int(i));
    }
    return groups;
}

} // namespace SharedGroups
