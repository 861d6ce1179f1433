# Sourced by the tests that run the viewer under tmux: a private tmux server and a work folder, both
# gone at the end, and the polling and failure report the tests share. Sets `work` and defines
# tmux_, wait_for and fail; the caller has `set -eu`.
work=$(mktemp -d)
socket=qlhelp-test-$$
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Without the status line the pane is the whole window; a lone Escape is passed on at once.
printf 'set -g status off\nset -sg escape-time 10\n' >"$work/tmux.conf"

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
