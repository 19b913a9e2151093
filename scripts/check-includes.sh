#!/usr/bin/env bash
# Fails when a file of src/ includes a room above its own, when toolkit-free code includes a Qt
# piece, or when the table of rooms in docs/architecture.md leaves out a room or lists the rooms
# out of their order. The heights below are the one place that orders the house: a room may
# include its own files and those of the rooms below it. Files of a room's qt/ sub-folder may
# include Qt pieces; the rest of the core may not, so that it builds without Qt.
# Usage: check-includes.sh [SOURCE_DIR] (src/ of this tree when not given).
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

# Height of each room; a room may include rooms of a lower height, and never one of the same
# height but its own.
declare -A height=([text]=0 [timing]=1 [port]=1 [plot]=2 [job]=2 [motion]=3 [plotter]=4
                   [convert]=5 [report]=5 [resume]=5 [session]=6 [ui/mainwindow]=7 [ui/drawing]=8
                   [app]=9)

# The room of a path relative to src/: its first folder, or its first two under ui/.
room_of() {
    case "$1" in
        ui/*) local rest="${1#ui/}"; echo "ui/${rest%%/*}" ;;
        *) echo "${1%%/*}" ;;
    esac
}
# Rooms that may use Qt outside a qt/ sub-folder: the windows and the program.
qt_rooms="ui/mainwindow ui/drawing app"

failed=0

# The table of rooms, top to bottom: one row a room folder, each no higher than the one before.
architecture="$src/../docs/architecture.md"
listed=" "
above=""
while IFS= read -r folder; do
    room="$(room_of "$folder")"
    if [ -z "${height[$room]+set}" ]; then
        echo "$architecture: room '$room' is not in the house (scripts/check-includes.sh)" >&2
        failed=1
    elif [ -n "$above" ] && ((height[$room] > height[$above])); then
        echo "$architecture: '$folder' is listed below '$above', a lower room" >&2
        failed=1
    else
        above="$room"
    fi
    listed+="$room "
done < <(sed -n 's/^| `src\/\([^`]*\)` |.*/\1/p' "$architecture")
for room in "${!height[@]}"; do
    if [[ "$listed" != *" $room "* ]]; then
        echo "$architecture: the table of rooms leaves out '$room'" >&2
        failed=1
    fi
done

while IFS= read -r file; do
    relative="${file#"$src"/}"
    room="$(room_of "$relative")"
    if [ -z "${height[$room]+set}" ]; then
        echo "$relative: room '$room' is not in the house (scripts/check-includes.sh)" >&2
        failed=1
        continue
    fi
    in_qt=0
    case "/$relative" in */qt/*) in_qt=1 ;; esac
    while IFS=: read -r line included; do
        target="$(room_of "$included")"
        [ -n "${height[$target]+set}" ] || continue
        if [ "$target" != "$room" ] && ((height[$target] >= height[$room])); then
            echo "$relative:$line: includes \"$included\", a room at or above '$room'" >&2
            failed=1
        fi
        case "/$included" in
            */qt/*)
                if ((in_qt == 0)) && [[ " $qt_rooms " != *" $room "* ]]; then
                    echo "$relative:$line: includes \"$included\", a Qt piece, outside a qt/ folder" >&2
                    failed=1
                fi
                ;;
        esac
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((failed)); then
    echo "check-includes: the house is out of order (docs/architecture.md)" >&2
    exit 1
fi
echo "check-includes: every include of $(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | wc -l) files points down the house"
