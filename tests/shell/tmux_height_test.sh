#!/bin/sh
# The viewer under tmux, with a shell's history above it, while the window changes height and stays
# large enough: tmux pushes rows out at the top when it shrinks and brings history back down when it
# grows. Afterwards the viewer's screen is where it drew it, and no copy of its text is left above or
# below it. Each change apart enough for the viewer to ask where the cursor went; once the window is
# back at its tallest, tmux has brought back all it took, and the history above holds no copy either.
# Usage: tmux_height_test.sh PATH_TO_QLHELP
set -eu
binary=$1
. "$(dirname "$0")/tmux_session.sh"

tmux_ -f "$work/tmux.conf" new-session -d -x 100 -y 30 \
    "cd '$work' && seq 1 100 && '$binary'; echo \$? >'$work/status'; sleep 600"

screen() { tmux_ capture-pane -p; }
title_shown() { screen | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }
wait_for title_shown || fail "the title did not appear at row 3, column 33"

# The screen in place: the title on row 3, the labels on row 23, and the viewer's words nowhere else.
in_place() {
    screen >"$work/now"
    [ "$(sed -n 4p "$work/now" | cut -c34-63)" = 'Quillory Ledgers Extended HELP' ] || return 1
    sed -n 24p "$work/now" | grep -q 'ESC-Cancel' || return 1
    [ "$(sed -n 5p "$work/now" | cut -c3-13)" = 'Add Product' ] || return 1
    [ "$(grep -c 'ESC-Cancel' "$work/now")" = 1 ] || return 1
    [ "$(grep -c 'Add Product' "$work/now")" = 1 ] || return 1
    [ "$(grep -c 'Extended HELP' "$work/now")" = 1 ] || return 1
}
wait_for in_place || fail "the opening screen is not whole"
for size in 26 36 25 33 30 24 36; do
    tmux_ resize-window -x 100 -y "$size"
    sleep 0.6
    wait_for in_place || { cat "$work/now" >&2; fail "after the change to 100x$size the screen is not where the viewer drew it"; }
done
# The shell's numbers alone, all of them.
tmux_ capture-pane -p -S - -E -1 >"$work/history"
! grep -n '[^0-9 ]' "$work/history" >&2 || fail "the history above the window holds a copy of the screen"
for line in 1 50 70; do grep -qx "$line" "$work/history" || fail "line $line of the shell's history is gone"; done

tmux_ send-keys Escape
wait_for test -s "$work/status" || fail "Escape did not end the program"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
echo "PASS: tmux height test"
