#!/bin/sh
# The viewer under tmux while its window shrinks to 40x12 and grows back to 80x25: the small window
# shows the note, and afterwards the screen is as before the shrink, every cell outside the viewer's
# own either as it was before the viewer started or blank (tmux rewraps the rows of a narrower window,
# so the rows the screen covers are cleared before it is drawn again: nothing may have been
# scrolled, nor left over from the note).
# Usage: tmux_resize_test.sh PATH_TO_QLHELP
set -eu
binary=$1
. "$(dirname "$0")/tmux_session.sh"

# What a shell shows before the viewer starts: a few lines at the top, and one lower down.
cat >"$work/before.sh" <<'SCRIPT'
printf '$ ls\nQL_CONFG.DEF  ledger.dbf  users.dbf  notes.txt\n$ qlhelp   # the row under this one is empty'
printf '\033[23;1Ha row the viewer never writes, between its pages and its key labels'
printf '\033[4;1H'
while [ ! -e go ]; do sleep 0.05; done
SCRIPT
tmux_ -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$work' && sh before.sh && '$binary'; echo \$? >'$work/status'; sleep 600"

screen() { tmux_ capture-pane -p; }

wait_for sh -c "tmux -L '$socket' capture-pane -p | grep -q 'never writes'" || fail "the shell's lines did not appear"
screen >"$work/before"
touch "$work/go"
title_shown() { screen | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }
wait_for title_shown || fail "the title did not appear at row 3, column 33"
sleep 0.3
screen >"$work/frame"
# Outside the viewer's cells, rows 0..2 and 22 are as the shell left them.
for row in 1 2 3 23; do
    [ "$(sed -n ${row}p "$work/before")" = "$(sed -n ${row}p "$work/frame")" ] ||
        fail "row $((row - 1)) changed when the viewer started"
done

tmux_ resize-window -x 40 -y 12
note_shown() { screen | grep -q 'needs 80x24, is 40x12'; }
wait_for note_shown || fail "no note in the 40x12 window"
tmux_ resize-window -x 80 -y 25
back() { title_shown && ! screen | grep -q '80x24'; }
wait_for back || fail "the screen did not come back whole"
sleep 0.3
screen >"$work/after"
[ "$(stray_cells "$work/frame" "$work/after" 25)" = 0 ] || { cat "$work/after" >&2; fail "the screen is not as it was before the shrink"; }
for words in 'Extended HELP' 'Add Product' 'ESC-Cancel'; do
    [ "$(grep -c "$words" "$work/after")" = 1 ] || { cat "$work/after" >&2; fail "'$words' not shown once"; }
done

tmux_ send-keys Escape
wait_for test -s "$work/status" || fail "Escape did not end the program"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
echo "PASS: tmux resize test"
