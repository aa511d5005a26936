# Shared helpers for the end-to-end scripts: a scratch door directory, a
# private tmux server, and waiting on what the pane shows.
set -euo pipefail

TAV=$(readlink -f "$1")
WORK=$(readlink -f "$(mktemp -d)")
SOCKET="tav-e2e-$$-$RANDOM"
# Whether a process still runs in the scratch directory or below it: after
# the hang-up a pane's shell may outlive the program and write its status there.
running_in_work() {
    [[ -n "$(find /proc/[0-9]*/cwd -maxdepth 0 \( -lname "$WORK" -o -lname "$WORK/*" \) \
        2>/dev/null | head -n 1)" ]]
}
cleanup() {
    tmux -L "$SOCKET" kill-server 2>/dev/null || true
    cd /
    local deadline=$((SECONDS + 10))
    while running_in_work && ((SECONDS < deadline)); do sleep 0.05; done
    rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Whether every tool a part of a script needs is here; without one the part
# is skipped. Where CI is set the script fails instead: .ci/run installs each
# of them, and one it failed to give must not pass as a skipped part.
have_tool() {  # have_tool <command>...
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 && continue
        [[ -z ${CI:-} ]] || fail "no $tool here, which CI installs (a part would be skipped)"
        return 1
    done
}

# How long a wait for a state may take before the script fails (seconds): a
# limit for a program that went wrong, never a pace the program must keep.
WAIT_LIMIT=${WAIT_LIMIT:-10}

# The dialogue's pages, answers and door files (FIXTURE_*, fixture_file).
source "$(dirname "${BASH_SOURCE[0]}")/../support/fixture.sh"

# Bytes of a file as hex, for exact comparisons.
hexof() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
hexstr() { printf '%b' "$1" | od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
expect_bytes() {  # expect_bytes <file> <printf-escaped expected content>
    local got want
    got=$(hexof "$1"); want=$(hexstr "$2")
    [[ "$got" == "$want" ]] || fail "$1 holds [$got], expected [$want]"
}
# The printf-escaped door file bytes (fixture_file) with the UTF-8 letters the
# scripts type as the CP437 bytes they become: e acute 0x82, u diaeresis
# 0x81, sharp s 0xE1, one half 0xAB; the euro sign is not in CP437 and is
# left out.
as_cp437() {  # as_cp437 <printf-escaped text>
    local text=$1 e_acute='\x82' u_diaeresis='\x81' sharp_s='\xE1' one_half='\xAB'
    text=${text//é/"$e_acute"}
    text=${text//ü/"$u_diaeresis"}
    text=${text//ß/"$sharp_s"}
    text=${text//½/"$one_half"}
    printf '%s' "${text//€/}"
}

# A pane of the given size running `sh -c <command>` in $WORK.
start_pane() {  # start_pane <columns> <rows> <command>
    tmux -L "$SOCKET" -f /dev/null new-session -d -s t -x "$1" -y "$2" -c "$WORK" \
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c '$3'; sleep 600"
    tmux -L "$SOCKET" set-option -g status off >/dev/null
    tmux -L "$SOCKET" resize-window -t t -x "$1" -y "$2" >/dev/null 2>&1 || true
}
# Ends the pane's server and takes a socket of its own for the next pane: a
# server told to end still takes a new session on its socket while it goes
# down, and then ends with it.
SERVERS=0
next_server() {
    tmux -L "$SOCKET" kill-server 2>/dev/null || true
    SERVERS=$((SERVERS + 1))
    SOCKET="${SOCKET%.*}.$SERVERS"
}
keys() { tmux -L "$SOCKET" send-keys -t t "$@"; }
typed() { tmux -L "$SOCKET" send-keys -t t -l "$1"; }
screen_text() { tmux -L "$SOCKET" capture-pane -p -t t; }
screen_ansi() { tmux -L "$SOCKET" capture-pane -p -e -t t; }
row_text() { screen_text | sed -n "${1}p"; }
cursor_at() { tmux -L "$SOCKET" display-message -p -t t '#{cursor_y} #{cursor_x}'; }

# The pid of the program this pane runs (other scripts may run the same binary).
program_pid() {
    local queue=("$(tmux -L "$SOCKET" display -p -t t '#{pane_pid}')") next child
    while ((${#queue[@]})); do
        next=${queue[0]}; queue=("${queue[@]:1}")
        for child in $(pgrep -P "$next"); do
            [[ "$(readlink "/proc/$child/exe")" == "$TAV" ]] && { echo "$child"; return; }
            queue+=("$child")
        done
    done
    return 1
}

wait_for() {  # wait_for <seconds> <shell condition>
    local deadline=$((SECONDS + $1))
    until eval "$2"; do
        ((SECONDS < deadline)) || { screen_text >&2; fail "timed out waiting for: $2"; }
        sleep 0.05
    done
}
wait_text() {  # wait_text <fixed text> [seconds]
    local deadline=$((SECONDS + ${2:-$WAIT_LIMIT}))
    until screen_text | grep -qF -- "$1"; do
        ((SECONDS < deadline)) || { screen_text >&2; fail "timed out waiting for text: $1"; }
        sleep 0.05
    done
}
# Waits until row <n> starts with <text> (capture-pane drops trailing blanks).
wait_row() {  # wait_row <row> <text> [seconds]
    local deadline=$((SECONDS + ${3:-$WAIT_LIMIT}))
    until [[ "$(row_text "$1")" == "$2"* ]]; do
        ((SECONDS < deadline)) || { screen_text >&2; fail "timed out waiting for row $1 to start with: $2"; }
        sleep 0.05
    done
}
wait_file() { wait_for "${2:-$WAIT_LIMIT}" "[[ -s '$1' ]]"; }
# Waits until the program <pid> sleeps in its wait for a key: a key pressed
# then counts (none is lost to a wait before it), and a program that got
# there ends only by a key.
KEY_WAIT=${9:+$(readlink -f "${9:-}")}
wait_key_wait() {  # wait_key_wait <pid>
    "$KEY_WAIT" "$1" || { screen_text >&2; fail "the program did not come to wait for a key"; }
}

# Whether the pane's terminal is in the program's raw mode: no line editing,
# no echo. A process running again after SIGCONT is not yet there.
pane_raw() {
    local settings
    settings=" $(stty -a < "$(tmux -L "$SOCKET" display -p -t t '#{pane_tty}')" | tr ';\n' '  ') "
    [[ $settings == *" -icanon "* && $settings == *" -echo "* ]]
}
