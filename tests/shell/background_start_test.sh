#!/bin/sh
# Started as a background job from an interactive shell (`qlhelp &`), the viewer stops before it
# changes or draws anything, and the shell keeps its terminal; `fg` then shows the opening screen,
# and Escape ends it with status 0 and the terminal handed back.
# Usage: background_start_test.sh PATH_TO_QLHELP
set -eu
binary=$1
. "$(dirname "$0")/tmux_session.sh"
tmux_ -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$work' && PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"

screen() { tmux_ capture-pane -p; }
prompt_shown() { screen | grep -q '^\$ *$'; }
title_shown() { screen | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }
pid_written() { [ -s "$work/pid" ]; }
job_stopped() { ps -o stat= -p "$(cat "$work/pid")" | grep -q '^T'; }
status_written() { [ -s "$work/status" ]; }

wait_for prompt_shown || fail "the shell gave no prompt"
pane_tty=$(tmux_ display-message -p '#{pane_tty}')
settings_before=$(stty -g <"$pane_tty")

tmux_ send-keys -l "'$binary' & echo \$! >pid"
tmux_ send-keys Enter
wait_for pid_written || fail "the shell did not start the job"
wait_for job_stopped || fail "the background job was not stopped (state $(ps -o stat= -p "$(cat "$work/pid")"))"
wait_for prompt_shown || fail "the shell gave no prompt after starting the job"
sleep 0.3  # whatever a running job would draw, it would have drawn by now
screen | grep -q Quillory && fail "the background job drew over the shell"
[ "$(stty -g <"$pane_tty")" = "$settings_before" ] || fail "the background job changed the shell's terminal settings"

tmux_ send-keys -l "fg"
tmux_ send-keys Enter
wait_for title_shown || fail "fg did not show the opening screen"
tmux_ send-keys Escape
wait_for prompt_shown || fail "Escape did not end the viewer"
tmux_ send-keys -l "echo \$? >status"
tmux_ send-keys Enter
wait_for status_written || fail "the shell did not take a command after the viewer ended"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
[ "$(stty -g <"$pane_tty")" = "$settings_before" ] || fail "the terminal settings were not handed back"
echo "PASS: a background start waits its turn"
