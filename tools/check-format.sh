#!/usr/bin/env bash
# Fails, naming the files, when a C++ source differs from what clang-format makes of it
# with the repository's .clang-format. `tools/check-format.sh --fix` rewrites them instead.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard '*.h' '*.cpp')
else
    mapfile -t files < <(find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
fi
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
# --dry-run -Werror prints each place that differs and fails the file.
if ! printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run -Werror --ferror-limit=3; then
    echo "Sources differ from .clang-format; tools/check-format.sh --fix rewrites them." >&2
    exit 1
fi
