#!/usr/bin/env bash
# Checks that every relative link in README.md and docs/*.md names a file or folder that
# exists, so that moving or renaming a page cannot leave a dead link behind. Web addresses
# and links within a page (#...) are not checked. Prints each dead link; exits 1 if any.
# Usage: tools/check_links.sh [REPOSITORY_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

dead=0
for page in README.md docs/*.md; do
  [ -f "$page" ] || continue
  dir=$(dirname "$page")
  # Link targets outside fenced code blocks and `code spans`: the (...) after ] in [text](...).
  while IFS=$'\t' read -r line target; do
    case "$target" in
      http://* | https://* | mailto:* | \#*) continue ;;
    esac
    path=${target%%#*}
    if [ ! -e "$dir/$path" ]; then
      echo "$page:$line: dead link: $target" >&2
      dead=1
    fi
  done < <(awk '
    /^[ \t]*```/ { fenced = !fenced; next }
    fenced { next }
    {
      text = $0
      gsub(/`[^`]*`/, "", text)
      while (match(text, /\]\([^) \t]+/)) {
        printf "%d\t%s\n", NR, substr(text, RSTART + 2, RLENGTH - 2)
        text = substr(text, RSTART + RLENGTH)
      }
    }' "$page")
done
exit "$dead"
