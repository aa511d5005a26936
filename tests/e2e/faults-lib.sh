# Helpers for faults.test.sh: a fresh door directory per case, a headless run
# on piped answers, a run at a terminal that waits at "Hit any key", and the
# checks every failed run must pass. Needs lib.sh sourced first.

ANSWERS=("${FIXTURE_ANSWERS[@]}")
PAGE1_ANSWERS=${FIXTURE_PAGE_PROMPTS[0]}
FULL_DAT=$(fixture_file example TAV.DAT)
FULL_CFG=$(fixture_file example TAV.CFG)
# What every empty answer (Enter alone at the terminal) gives.
EMPTY_DAT=$(fixture_file empty TAV.DAT)
EMPTY_CFG=$(fixture_file empty TAV.CFG)

printf '%s\n' "${ANSWERS[@]}" > "$WORK/answers"

CASE=""
case_fail() { fail "[$CASE] $*"; }

# A fresh, empty door directory for the case; prints its path.
new_door_dir() {  # new_door_dir <case name>
    local dir="$WORK/door-$1"
    rm -rf "$dir"; mkdir "$dir"
    echo "$dir"
}

# What a name is, without following it: type, mode, link target and bytes.
describe() {  # describe <path>
    if [[ ! -e "$1" && ! -L "$1" ]]; then echo absent; return; fi
    stat -c '%F %a %s' -- "$1"
    if [[ -L "$1" ]]; then readlink -- "$1"
    elif [[ -d "$1" ]]; then ls -A -- "$1"
    elif [[ -f "$1" ]]; then hexof "$1"
    fi
}

# Runs the program in <dir> on <answers file> with no terminal at all.
# Extra shell text (a ulimit, a trap) runs in the child before it starts.
STATUS=0
run_headless() {  # run_headless <dir> <answers file> [shell prefix]
    # Standard output goes through a pipe so that a file size limit meant for
    # the door files does not cut the report.
    if (cd "$1" && eval "${3:-}" && exec setsid -w "$TAV") < "$2" 2> "$WORK/err" | cat > "$WORK/out"; then
        STATUS=0
    else
        STATUS=${PIPESTATUS[0]}
    fi
}

# What standard error must hold after the run: nothing, or for a refused
# door file the one line that says which file, which step and why (a shell
# pattern; "{dir}" stands for the door directory).
ERR_LINE=""
expect_err() {  # expect_err <door directory>
    local want=${ERR_LINE//\{dir\}/$1}
    if [[ -z $ERR_LINE ]]; then
        [[ ! -s "$WORK/err" ]] || case_fail "standard error not empty: $(cat "$WORK/err")"
        return
    fi
    [[ "$(wc -l < "$WORK/err")" == 1 && "$(cat "$WORK/err")" == $want ]] \
        || case_fail "standard error [$(cat "$WORK/err")], expected [$want]"
}

# The report must be the last thing written: CR LF, the located line, CR LF;
# standard error as ERR_LINE says (checked by the caller, who knows the directory).
expect_report() {  # expect_report <message> [output file]
    local out="${2:-$WORK/out}" last previous
    [[ "$STATUS" == 1 ]] || { cat -A "$out" >&2; case_fail "status $STATUS, expected 1"; }
    last=$(tail -n 1 "$out"); previous=$(tail -n 2 "$out" | head -n 1)
    [[ "$(tail -c 1 "$out" | od -An -tx1 | tr -d ' ')" == 0a ]] || case_fail "report does not end in a line end"
    [[ "$last" =~ ^"$1 in module DAVAVEDA at address "[0-9A-F]{4}:[0-9A-F]{4}$'\r'$ ]] \
        || { cat -A "$out" >&2; case_fail "last line is not the located report of \"$1\": $(printf '%q' "$last")"; }
    [[ "$previous" == *$'\r' ]] || case_fail "no CR LF before the report"
    [[ "$(grep -c ' in module DAVAVEDA' "$out")" == 1 ]] || case_fail "more than one report"
}

# A door file is either absent, the fault left exactly as it was made, or the
# complete file with exactly the given bytes.
expect_door_file() {  # expect_door_file <path> absent|fault|<printf-escaped bytes> [snapshot]
    case $2 in
        absent) [[ ! -e "$1" && ! -L "$1" ]] || case_fail "$1 exists: $(describe "$1")" ;;
        fault) [[ "$(describe "$1")" == "$3" ]] || case_fail "$1 changed: [$(describe "$1")] was [$3]" ;;
        *) [[ -f "$1" ]] || case_fail "$1 is not a file: $(describe "$1")"
           local got want
           got=$(hexof "$1"); want=$(hexstr "$2")
           [[ "$got" == "$want" ]] || case_fail "$1 holds [$got], expected [$want]" ;;
    esac
}

# No temporary door file is left in any of the directories: a failed run
# leaves nothing beside the door files.
expect_no_temporary() {  # expect_no_temporary <dir>...
    local dir left
    for dir in "$@"; do
        [[ -d $dir ]] || continue
        left=$(find "$dir" -maxdepth 1 -name '.*.tmp' -printf '%f ')
        [[ -z $left ]] || case_fail "temporary files left in $dir: $left"
    done
}

# --- At a terminal -----------------------------------------------------------

# Starts the program in a fresh tmux pane, in <dir>, reading the terminal.
# Its pid, exit status and the terminal settings before and after land in $WORK.
start_at_terminal() {  # start_at_terminal <dir> [shell prefix]
    rm -f "$WORK/before" "$WORK/after" "$WORK/status" "$WORK/pid"
    next_server
    start_pane 80 25 "stty -g > $WORK/before; cd $1; (${2:-} exec $TAV) < /dev/tty & echo \$! > $WORK/pid; wait \$!; echo \$? > $WORK/status; stty -g > $WORK/after"
    wait_file "$WORK/pid"
    wait_text "File name #1 ?"
}

answer_page1_empty() {
    local _
    for _ in $(seq "$PAGE1_ANSWERS"); do keys Enter; done
}
answer_later_pages_empty() {
    wait_text "Path to DOOR.SYS ?"
    local _
    for _ in $(seq $((${#FIXTURE_PROMPTS[@]} - PAGE1_ANSWERS))); do keys Enter; done
}

# The program holds no descriptor of anything in the door directory, nor of
# the device or pipe a door name led to.
expect_no_door_descriptor() {  # expect_no_door_descriptor <dir> <pid>
    local fd target
    [[ "$(readlink "/proc/$2/exe")" == "$TAV" && -e /proc/$2/fd/0 ]] \
        || case_fail "process $2 is not the program, its descriptors cannot be seen"
    for fd in /proc/"$2"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        case $target in
            "$1"/*|*TAV.DAT*|*TAV.CFG*|/dev/full) case_fail "descriptor ${fd##*/} still open on $target" ;;
        esac
    done
}

# At the wait: the report on its own row, the prompt after a line end, the
# process alive with no door descriptor; then a key ends it with status 1 and
# the terminal settings given back.
expect_report_at_terminal() {  # expect_report_at_terminal <message> <dir>
    local pid
    pid=$(cat "$WORK/pid")
    wait_text "Hit any key to return to system"
    [[ "$(screen_text | grep -A2 -E "^$1 in module DAVAVEDA at address [0-9A-F]{4}:[0-9A-F]{4}$" | tail -n 2)" \
        == $'\nHit any key to return to system' ]] \
        || { screen_text >&2; case_fail "no report of \"$1\" with the prompt below it"; }
    [[ ! -e "$WORK/status" && -d /proc/$pid ]] || case_fail "ended before a key was pressed"
    expect_no_door_descriptor "$2" "$pid"
    # Keys typed during the short wait after the prompt are discarded: one
    # key, once the program waits for it.
    "$KEY_WAIT" "$pid" || case_fail "the program did not come to wait for a key"
    keys x
    wait_for "$WAIT_LIMIT" "[[ -s '$WORK/status' ]]"
    STATUS=$(cat "$WORK/status")
    [[ "$STATUS" == 1 ]] || case_fail "status $STATUS at the terminal, expected 1"
    wait_file "$WORK/after"
    cmp -s "$WORK/before" "$WORK/after" \
        || case_fail "terminal settings not given back: $(cat "$WORK/before") vs $(cat "$WORK/after")"
}
