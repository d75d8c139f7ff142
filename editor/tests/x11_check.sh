#!/usr/bin/env bash
# Catenix under a real X server, driven key by key as a user would: types a Run To value, copies and
# pastes a child whose name is Windows-1252 and saves, then selects every child of a 10,000-child
# chain. Checks the saved bytes and what start-up says about a file that does not open, and leaves
# screenshots of the typed Run To and of the large selection in the build folder.
#
# Usage: editor/tests/x11_check.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: x11_check.sh BUILD_DIR}" && pwd)"
catenix="$build/editor/Catenix"
[ -x "$catenix" ] || { echo "x11 check: no $catenix; build first" >&2; exit 1; }

bash "$root/scripts/ensure-packages" xvfb xdotool imagemagick fonts-dejavu-core
rm -f "$build/x11-failure.png"

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Fails with the reason and, once the server runs, a picture of the screen at that moment.
fail() {
    echo "x11 check: $*" >&2
    if [ -n "${DISPLAY:-}" ] && import -window root "$build/x11-failure.png" 2>/dev/null; then
        echo "x11 check: the screen is in $build/x11-failure.png" >&2
    fi
    exit 1
}

# ---- Files
crlf() { printf '%s\r\n' "$@"; }
block() { # name, then further records
    crlf '"[Preset]"' "\"PresetName=$1\""
    shift
    for record in "$@"; do crlf "\"$record\""; done
    crlf '"[/Preset]"'
}
# The second child's name holds Windows-1252 bytes: e9 (e acute), e8 (e grave) and 80 (euro sign).
cafe="$(printf 'Caf\xe9 cr\xe8me \x80')"
{
    block Morning "Loaded_Frequencies=100=60"
    block "$cafe" "Loaded_Frequencies=100=60"
} >"$work/chain.txt"
for i in $(seq 0 9999); do
    block "Child preset $i" "Loaded_Frequencies=100=60"
done >"$work/long.txt"

# ---- X server
# The server picks a free display and names it on descriptor 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
unset WAYLAND_DISPLAY
mkdir -m 700 "$work/run"

# Waits for a visible window whose title matches; answers its id.
window() {
    local id
    id="$(timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null)" ||
        fail "no window titled '$1' within 30 s"
    echo "${id%%$'\n'*}"
}

# Waits until no visible window has a title that matches.
gone() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' still open after 30 s"
}

# Keys go wherever the focus is, as from a keyboard. Events arrive in order, so a title that the
# last key changes shows that every key before it was handled too.
keys() { xdotool key --delay 40 "$@"; }
type_slowly() { xdotool type --delay 80 "$1"; }

# Gives a window the keyboard: without a window manager nobody else does when a window closes.
focus() { timeout 30 xdotool windowfocus --sync "$1" || fail "window $1 did not take the focus"; }

# Clicks the empty part of the preset list (the window's own coordinates), giving it the focus.
# "End Home" then selects the first child and "Home End" the last, wherever the list's current
# item was (a key that does not move it selects nothing).
click_list() { xdotool mousemove --window "$1" 100 300 click 1; }

# ---- A chain: Run To typed key by key, a Windows-1252 child copied and pasted
"$catenix" "$work/missing.txt" "$work/chain.txt" 2>"$work/stderr" &
pids+=($!)
main="$(window '^chain\.txt - Linkora$')"
grep -q "missing.txt" "$work/stderr" || fail "start-up did not name missing.txt on standard error"

focus "$main"
click_list "$main"
keys End Home                           # selects the first child
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab # list, four buttons, check box, tabs, Name,
                                                 # Repeat Chain, Run For, Run From: Run To
type_slowly "07:30 am"
window '^chain\.txt \(Edited\) - Linkora$' >/dev/null
keys ctrl+s
window '^chain\.txt - Linkora$' >/dev/null
import -window "$main" "$build/x11-run-to.png"
grep -aq '"Schedule_Run_To=07:30 am"' "$work/chain.txt" ||
    fail "Run To was not saved as typed: $(grep -a Schedule_Run_To "$work/chain.txt" || echo none)"

click_list "$main"
keys Home End ctrl+c                    # copies the last child
keys End Home ctrl+v                    # pastes it after the first
window '^chain\.txt \(Edited\) - Linkora$' >/dev/null
keys ctrl+s
window '^chain\.txt - Linkora$' >/dev/null
{
    block Morning "Loaded_Frequencies=100=60" "Schedule_Run_To=07:30 am"
    block "$cafe" "Loaded_Frequencies=100=60"
    block "$cafe" "Loaded_Frequencies=100=60"
} >"$work/expected.txt"
cmp "$work/expected.txt" "$work/chain.txt" ||
    fail "saved bytes differ: $(od -c "$work/chain.txt" | head -20)"
keys ctrl+q
gone '^chain\.txt'

# ---- Every child of a long chain selected
"$catenix" "$work/long.txt" 2>>"$work/stderr" &
pids+=($!)
long="$(window '^long\.txt - Linkora$')"
focus "$long"
click_list "$long"
keys ctrl+a
# The About box opens only after the selection has been handled; closed, it leaves the window as is.
keys alt+h a
window '^About$' >/dev/null
keys Escape
gone '^About$'
import -window "$long" "$build/x11-10000-selected.png"
focus "$long"
keys ctrl+q
gone '^long\.txt'

echo "x11 check: passed; screenshots in $build/x11-run-to.png and $build/x11-10000-selected.png"
