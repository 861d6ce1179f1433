#!/bin/sh
# The Mouse Help picture under tmux with TERM=xterm-256color, as many tmux setups have it: tmux takes
# the entry's repeat only after a plain ASCII character, so each line of the picture must come out
# whole, cell for cell.
# Usage: tmux_pictures_test.sh PATH_TO_QLHELP
set -eu
binary=$1
export LC_ALL=C.UTF-8
. "$(dirname "$0")/tmux_session.sh"
tmux_ -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$work' && TERM=xterm-256color '$binary'; echo \$? >'$work/status'; sleep 600"

title_shown() { tmux_ capture-pane -p | sed -n 4p | cut -c34-63 | grep -qx 'Quillory Ledgers Extended HELP'; }
wait_for title_shown || fail "the title did not appear at row 3, column 33"

# Rows 4..21 from column 21: the two boxes, the dividers, the arrows and the labels.
cat >"$work/expected" <<'PICTURE'
┌───────────────────────────────────────────────────────┐
│                   Quillory Ledgers                    │
│ ┌───────────────────────────────────────────────────┐ │
│ │                          ↑ ↑  ↑ ↑                 │ │
│ ├──────────────────────────┼─┼──┼─┼─────────────────┤ │
│ │                  Pan Left┘ │  │ │                 │ │
│ │                 Pan Right──┘  │ │                 │ │
│ │                   Page Up─────┘ │                 │ │
│ │                 Page Down───────┘                 │ │
│ │                                                   │ │
│ │Click On Item To Select                            │ │
│ │                                                   │ │
│ │                                             Help┐ │ │
│ ├─────────────────────────────────────────────────┼─┤ │
│ │                                                 ↓ │ │
│ └───────────────────────────────────────────────────┘ │
│          Click On Appropriate Function Key            │
└───────────────────────────────────────────────────────┘
PICTURE
picture() { tmux_ capture-pane -p | sed -n 5,22p | sed 's/^.\{21\}//'; }
shown() { picture | cmp -s - "$work/expected"; }
tmux_ send-keys Down Down Down Down Down
if ! wait_for shown; then
    picture | diff "$work/expected" - >&2 || true
    fail "the Mouse Help picture is not as drawn"
fi
tmux_ send-keys Escape
wait_for sh -c "[ -s '$work/status' ]" || fail "Escape did not end the program"
echo "PASS: tmux pictures test"
