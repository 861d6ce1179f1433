# Sourced by the tests that run the viewer under tmux: a private tmux server (new_server gives a case
# a fresh one) and a work folder, all gone at the end, and the polling and failure report the tests
# share. Sets `work` and defines tmux_, new_server, wait_for and fail; the caller has `set -eu`.
work=$(mktemp -d)
socket=qlhelp-test-$$
sockets=$socket
tmux_() { tmux -L "$socket" "$@"; }
# A server of its own for the next case: a new session started on a socket whose server is still
# going away after kill-server is refused ("server exited unexpectedly").
new_server() {
    tmux_ kill-server 2>/dev/null || true
    socket=qlhelp-test-$$-$(($(echo $sockets | wc -w) + 1))
    sockets="$sockets $socket"
}
cleanup() {
    for s in $sockets; do tmux -L "$s" kill-server 2>/dev/null || true; done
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

# The cells of NOW, on its first ROWS rows and 80 columns, that neither show what FRAME showed there
# nor are blank: copies of the screen or of the note, or a tear. Each other character is one cell.
stray_cells() {
    LC_ALL=C sed 's/[\xc0-\xff][\x80-\xbf]*/#/g' "$1" >"$1.cells"
    LC_ALL=C sed 's/[\xc0-\xff][\x80-\xbf]*/#/g' "$2" >"$2.cells"
    LC_ALL=C awk -v rows="$3" 'NR == FNR { frame[FNR] = $0; next }
        FNR <= rows {
            for (c = 1; c <= 80; c++) {
                now = substr($0, c, 1); was = substr(frame[FNR], c, 1)
                if (now != "" && now != " " && now != was) stray++
            }
        }
        END { print stray + 0 }' "$1.cells" "$2.cells"
}
