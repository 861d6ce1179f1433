#!/bin/sh
# The viewer under tmux: it opens with its title on a pane of 80x25 and Escape ends it with status 0.
# Usage: tmux_smoke_test.sh PATH_TO_QLHELP
set -eu
binary=$1
work=$(mktemp -d)
socket=qlhelp-smoke-$$
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Without the status line the pane is the whole 80x25 window.
printf 'set -g status off\n' >"$work/tmux.conf"
tmux_ -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$work' && '$binary'; echo \$? >'$work/status'; sleep 600"

# Polls for up to 10 s.
wait_for() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || return 1
        sleep 0.1
    done
}
fail() {
    echo "FAIL: $1" >&2
    tmux_ capture-pane -p >&2 || true
    exit 1
}

title_shown() { tmux_ capture-pane -p | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }
status_written() { [ -s "$work/status" ]; }

wait_for title_shown || fail "the title did not appear at row 3, column 33"
tmux_ send-keys Escape
wait_for status_written || fail "Escape did not end the program"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
echo "PASS: tmux smoke test"
