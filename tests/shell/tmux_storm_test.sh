#!/bin/sh
# The viewer under tmux, below a shell's history, while its window changes height many times a second
# (a window edge dragged): 80x30, 25, 40, 24 and 26 in turn. Once the storm is over, the screen is
# where the viewer drew it and alone: no copy of its rows above or below it, whatever the rate.
# Usage: tmux_storm_test.sh PATH_TO_QLHELP
set -eu
binary=$1
. "$(dirname "$0")/tmux_session.sh"

screen() { tmux_ capture-pane -p; }
title_shown() { screen | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }

# Rows 0..23 as when it opened (or blank), the history's numbers alone below them, its words once.
alone() {
    screen >"$work/now"
    [ "$(stray_cells "$work/frame" "$work/now" 24)" = 0 ] || return 1
    ! sed -n '25,$p' "$work/now" | grep -q '[^0-9 ]' || return 1
    for words in 'Extended HELP' 'Add Product' 'ESC-Cancel' 'Mouse Help'; do
        [ "$(grep -c "$words" "$work/now")" = 1 ] || return 1
    done
}

tmux_ -f "$work/tmux.conf" new-session -d -x 80 -y 30 \
    "cd '$work' && seq 1 300 && '$binary'; echo \$? >'$work/status'; sleep 600"
wait_for title_shown || fail "the title did not appear at row 3, column 33"
sleep 0.3
screen >"$work/frame"

for pause in 0.03 0.01 0; do
    round=0
    while [ $round -lt 8 ]; do
        for rows in 30 25 40 24 26; do
            tmux_ resize-window -x 80 -y $rows
            [ "$pause" = 0 ] || sleep $pause
        done
        round=$((round + 1))
    done
    sleep 0.5
    wait_for alone || {
        cat "$work/now" >&2
        fail "$(stray_cells "$work/frame" "$work/now" 24) stray cells after resizes $pause s apart"
    }
done

tmux_ send-keys Escape
wait_for test -s "$work/status" || fail "Escape did not end the program"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
echo "PASS: tmux storm test"
