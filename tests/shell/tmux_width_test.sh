#!/bin/sh
# The viewer under tmux, below a shell's history, while its window changes width: tmux rewraps every
# row of a window that changes width, so what it shows after the change cannot be trusted. Shrunk so
# far that the note shows and grown back, and dragged by a corner (width and height together), the
# window then shows the viewer's screen and blanks: no copy of its text or of the note, nothing torn.
# Usage: tmux_width_test.sh PATH_TO_QLHELP
set -eu
binary=$1
. "$(dirname "$0")/tmux_session.sh"

screen() { tmux_ capture-pane -p; }
title_shown() { screen | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }
note_shown() { screen | grep -q 'needs 80x24'; }

# The screen is the viewer's and blanks: every cell of the window's first ROWS rows (and 80 columns) as
# when it opened, or blank; its words once each.
alone() {
    screen >"$work/now"
    [ "$(stray_cells "$work/frame" "$work/now" "$1")" = 0 ] || return 1
    for words in 'Extended HELP' 'Add Product' 'ESC-Cancel' 'Mouse Help' '80x24'; do
        expected=1
        [ "$words" != 80x24 ] || expected=0
        [ "$(grep -c "$words" "$work/now")" = "$expected" ] || return 1
    done
}

run_case() {  # name, pause between resizes, start size, then the sizes in turn (the last one the start's)
    name=$1 pause=$2 start=$3
    shift 3
    new_server
    rm -f "$work/status"
    tmux_ -f "$work/tmux.conf" new-session -d -x "${start%x*}" -y "${start#*x}" \
        "cd '$work' && seq 1 300 && '$binary'; echo \$? >'$work/status'; sleep 600"
    wait_for title_shown || fail "$name: the title did not appear at row 3, column 33"
    sleep 0.3
    screen >"$work/frame"
    for size in "$@"; do
        tmux_ resize-window -x "${size%x*}" -y "${size#*x}"
        sleep "$pause"
    done
    wait_for alone "${size#*x}" || {
        cat "$work/now" >&2
        fail "$name: $(stray_cells "$work/frame" "$work/now" "${size#*x}") stray cells at $size"
    }
    tmux_ send-keys Escape
    wait_for test -s "$work/status" || fail "$name: Escape did not end the program"
    [ "$(cat "$work/status")" = 0 ] || fail "$name: exit status $(cat "$work/status"), expected 0"
}

run_case "shrunk to the note and grown back" 0.25 80x24 70x20 80x24
run_case "a corner dragged out and back" 0.25 80x25 100x30 80x25
run_case "a corner dragged out, slowly" 0.6 80x25 100x30
run_case "narrower, then wider" 0.25 100x30 80x30 120x30 100x30
echo "PASS: tmux width test"
