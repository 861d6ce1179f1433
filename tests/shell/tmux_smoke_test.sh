#!/bin/sh
# The viewer under tmux: it opens with its title on a pane of 80x25 and Escape ends it with status 0.
# Usage: tmux_smoke_test.sh PATH_TO_QLHELP
set -eu
binary=$1
. "$(dirname "$0")/tmux_session.sh"
tmux_ -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$work' && '$binary'; echo \$? >'$work/status'; sleep 600"

title_shown() { tmux_ capture-pane -p | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }
status_written() { [ -s "$work/status" ]; }

wait_for title_shown || fail "the title did not appear at row 3, column 33"
tmux_ send-keys Escape
wait_for status_written || fail "Escape did not end the program"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
echo "PASS: tmux smoke test"
