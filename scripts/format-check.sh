#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree is not as clang-format writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || "$(dirname "$0")/deps.sh"
bad=()
while IFS= read -r f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files '*.cpp' '*.h' ':!third_party' 2>/dev/null ||
  find . \( -path './build*' -o -path ./third_party \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "clang-format: every file as it writes it"
