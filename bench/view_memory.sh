#!/usr/bin/env bash
# The memory tavok-view takes for a large file, in every mode: its peak resident size next to
# the file's size. A screen is its width by the rows the art has, and only the 25-row page the
# cursor can reach is held while the art scrolls, so the peak is about the file (read whole,
# for its SAUCE record) and the output, not a multiple of them.
#
#   bench/view_memory.sh [MEGABYTES] [TAVOK_VIEW]
#
# MEGABYTES is the size of each test file (default 15; tavok-view holds at most 16 MiB of files
# and refuses more); TAVOK_VIEW the binary to measure
# (default build/release/src/tavok-view, built by `cmake --workflow --preset test`). The
# picture is drawn from a file of 1 MB: a picture of 15 MB of art would be some three million
# pixels tall, more than a picture may be.
set -euo pipefail
megabytes=${1:-15}
top=$(cd "$(dirname "$0")/.." && pwd)
view=${2:-$top/build/release/src/tavok-view}
[ -x /usr/bin/time ] || { echo "Please install: time" >&2; exit 1; }
[ -x "$view" ] || { echo "$view is missing: run cmake --workflow --preset test" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tavok-view-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A display file of 80-column lines in the board's codes, and ANSI art of the same size.
make_file() { # NAME LINE MEGABYTES
  local line=$2 bytes=$(($3 * 1024 * 1024))
  local count=$((bytes / ${#line} + 1))
  awk -v line="$line" -v count="$count" 'BEGIN { for (i = 0; i < count; i++) printf "%s\r\n", line }' \
    >"$work/$1"
}
make_file display.ans "|08 $(printf '\xb3')  |15$(printf 'x%.0s' $(seq 1 70))|08$(printf '\xb3')" "$megabytes"
make_file art.ans "$(printf '\e[0;1;34m\xdb\xdb\e[44m\xb1\xb1\e[5C\e[0;36m%.0s' $(seq 1 8))" "$megabytes"
make_file small.ans "$(printf '\e[0;1;34m\xdb\xdb\e[44m\xb1\xb1\e[5C\e[0;36m%.0s' $(seq 1 8))" 1

printf '%-12s %-10s %10s %14s\n' file mode "file (MB)" "peak RSS (MB)"
measure() { # FILE MODE...
  local file=$1
  shift
  local size peak
  size=$(stat -c %s "$work/$file")
  peak=$(/usr/bin/time -f %M "$view" "$@" "$work/$file" 2>&1 >/dev/null | tail -n 1)
  printf '%-12s %-10s %10.1f %14.1f\n' "$file" "${1:-terminal}" "$(echo "$size / 1048576" | bc -l)" \
    "$(echo "$peak / 1024" | bc -l)"
}
for file in display.ans art.ans; do
  measure "$file"
  measure "$file" --html
  measure "$file" --ansi
done
measure small.ans --png "$work/small.png"
