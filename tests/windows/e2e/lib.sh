# Shared helpers for the Windows end-to-end scripts: the POSIX ones (a scratch
# door directory, a private tmux server, waiting on the pane), with the program
# run by Wine. In a tmux pane Wine gives the program its console on the pane's
# terminal: what the console shows is what the pane shows.
#
# WINEPREFIX may name a prepared prefix (CI makes one for all the scripts);
# without one each script makes its own under a temporary directory.
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib.sh"

WINE=$(command -v wine || command -v wine64 || true)
[[ -n $WINE ]] || fail "wine is not installed (Debian: wine wine64)"
export WINEDEBUG=-all
if [[ -z ${WINEPREFIX:-} ]]; then
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX
    own_prefix_cleanup() {
        wineserver -k >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
        cleanup
    }
    trap own_prefix_cleanup EXIT
fi
# The first start in a new prefix sets it up, which takes a while; Wine's
# console on a loaded machine may take long over any step.
FIRST_WAIT=90
WAIT_LIMIT=60

# A pane of the given size running `bash -c <command>` in $WORK. Wine leaves the
# pane's terminal sending SIGINT for Ctrl-C (and turns it into the console's
# Ctrl-C event), so the signal reaches the shells too: bash, unlike sh, goes on
# when the program it waits for did not die of it.
start_pane() {  # start_pane <columns> <rows> <command>
    tmux -L "$SOCKET" -f /dev/null new-session -d -s t -x "$1" -y "$2" -c "$WORK" \
        "exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 bash -c '$3; sleep 600'"
    tmux -L "$SOCKET" set-option -g status off >/dev/null
    tmux -L "$SOCKET" resize-window -t t -x "$1" -y "$2" >/dev/null 2>&1 || true
}

# Wine's console takes Home and End in their xterm forms only, not in the
# forms tmux sends for them.
key_home() { typed $'\e[H'; }
key_end() { typed $'\e[F'; }

# At "Hit any key to return to system": keys that come during the program's
# short wait after the prompt are dropped, and from outside Wine that wait
# looks like the wait for a key. So a key is pressed, and again while the
# run has not ended, until one counts and <status file> is written.
press_until_ended() {  # press_until_ended <status file>
    local deadline=$((SECONDS + WAIT_LIMIT)) press
    until [[ -s $1 ]]; do
        ((SECONDS < deadline)) || { screen_text >&2; fail "no key ended the wait"; }
        keys x
        # A while for this key to end the run before the next is pressed.
        for press in $(seq 20); do [[ -s $1 ]] && break; sleep 0.05; done
    done
}

# The command that runs the program in a pane.
RUN="env WINEPREFIX=$WINEPREFIX WINEDEBUG=-all $WINE $TAV"
