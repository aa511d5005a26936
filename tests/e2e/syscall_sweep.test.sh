# System-call sweep: every system call a full run makes is failed in turn on
# the real program (strace's fault injection, which works on the static
# binary), with each error that call can really give, at each occurrence;
# piped and at a terminal, with and without door files from an earlier run.
# Each row must end in bounded time and never by a signal, with the status
# and report the rules give for what the call was doing, each door file the
# old one or the new one whole, no new file left, and at a terminal its
# settings given back (sweep-row.sh, sweep-tables.sh).
#
# By default a quick subset: for each call and role, its first and its last
# occurrence, piped with old files, and a smaller set at a terminal.
# TAV_SWEEP=full runs every row (about a quarter of an hour on 7 cores);
# TAV_SWEEP_JOBS sets how many rows run at once (6); TAV_SWEEP_ONLY, an
# extended regular expression, keeps only the rows ("<mode> <old> <call>
# <errno> <n>") it matches.
# Old door files (<old>): none, the sysop's own, or the door account's (owned).
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
PTY=$(readlink -f "$3")
source "$HERE/sweep-tables.sh"
# Only for the program linked statically: a dynamic one's loader (and a
# sanitizer's own start-up and interceptors) make calls that are not the program's.
if ldd "$TAV" >/dev/null 2>&1; then
    echo "SKIP: system-call sweep (the program is linked dynamically)"
    exit 0
fi
command -v strace >/dev/null || fail "strace is needed (Debian: strace)"
full=${TAV_SWEEP:-quick}
jobs=${TAV_SWEEP_JOBS:-6}

printf '%s\n' "${ANSWERS[@]}" > "$WORK/answers"

# Faults the sweep has found that are not mended yet, as "<mode> <old> <call>
# <errno> <n> <role> -- reason" (bash globs). A listed row that passes fails
# the sweep, so the list cannot outlive the fault.
KNOWN=(
)

# A clean run of a mode, traced: which calls it makes and what each does.
record() {  # record <mode> <old>
    local dir="$WORK/record-$1-$2"
    mkdir -p "$dir/door"
    old_door_files "$dir/door" "$2"
    if [[ $1 == piped ]]; then
        (cd "$dir/door" && strace -f -qq -o "$dir/trace" "$TAV") < "$WORK/answers" > /dev/null 2>&1
    else
        (cd "$dir/door" && "$PTY" --shape 2 -- "dialogue:$WORK/answers" end -- \
            "$(command -v strace)" -f -qq -o "$dir/trace" "$TAV") > "$dir/terminal" 2>&1
        grep -qx 'status 0' "$dir/terminal" || fail "the clean run at a terminal did not end well"
    fi
    [[ "$(printf '%b' "$FULL_DAT")" == "$(cat "$dir/door/TAV.DAT")" ]] || fail "the clean $1 run wrote no good TAV.DAT"
    # One line per call: name, its occurrence, its role.
    local n=0 total call
    total=$(wc -l < "$dir/trace")
    while IFS= read -r call; do
        n=$((n + 1))
        [[ $call == "+++"* || -z $call ]] && continue
        echo "$call $n"
    done < <(sed -E 's/^[0-9]+ +//; s/\(.*//' "$dir/trace") |
        awk '{ seen[$1]++; print $1, seen[$1], $2 }' |
        while read -r call nth line; do
            echo "$call $nth $(role_of "$dir/trace" "$line" "$dir/door")"
        done > "$dir/calls"
    ((total > 100)) || fail "the clean $1 run made only $total calls"
}

# The rows of a mode: "<mode> <old> <call> <errno> <n>".
rows_of() {  # rows_of <mode> <old> quick|full
    local calls="$WORK/record-$1-$2/calls" call nth role errno list
    while read -r call nth role; do
        [[ -v ERRNOS[$call] ]] || fail "the sweep has no errors listed for the call $call"
        echo "$call $nth $role"
    done < "$calls" | if [[ $3 == quick ]]; then
        # First and last occurrence of each call in each role.
        awk '{ key = $1 " " $3; if (!(key in first)) { first[key] = $2; order[++n] = key } last[key] = $2 }
             END { for (i = 1; i <= n; ++i) { k = order[i]; split(k, p, " ")
                   print p[1], first[k], p[2]; if (last[k] != first[k]) print p[1], last[k], p[2] } }'
    else
        cat
    fi | while read -r call nth role; do
        list=${ERRNOS[$call]}
        [[ -v ROLE_ERRNOS[${role%/*}] ]] && list=${ROLE_ERRNOS[${role%/*}]}
        for errno in $list; do echo "$1 $2 $call $errno $nth"; done
    done
}

record piped yes
record pty yes
# Old door files of the door's account: the calls that give the new files
# its owner, access list and attribute are made only then.
owned=no
if can_own_door_files "$WORK"; then
    owned=yes
    record piped owned
else
    echo "SKIP: door files of another account (needs root, the nobody account, setfacl, setfattr and a file system that keeps both)"
fi
if [[ $full == full ]]; then
    record piped no
    { rows_of piped yes full; rows_of pty yes full; rows_of piped no full
      [[ $owned == no ]] || rows_of piped owned full
    } > "$WORK/rows"
else
    # At a terminal, the calls on the terminal itself and those of the door
    # files' first lines; of the other account's files, the calls that carry
    # over what the old file had.
    { rows_of piped yes quick
      rows_of pty yes quick | awk '$3 ~ /^(read|write|ioctl|poll|openat|rename|fsync)$/'
      [[ $owned == no ]] || rows_of piped owned quick | awk '$3 ~ /^(fchown|fchmod|f[a-z]*xattr)$/'
    } > "$WORK/rows"
fi

if [[ -n ${TAV_SWEEP_ONLY:-} ]]; then
    grep -E -- "$TAV_SWEEP_ONLY" "$WORK/rows" > "$WORK/rows.only" || fail "no row matches $TAV_SWEEP_ONLY"
    mv "$WORK/rows.only" "$WORK/rows"
fi
echo "$(wc -l < "$WORK/rows") rows ($full), $jobs at a time"
xargs -P "$jobs" -L 1 bash "$HERE/sweep-row.sh" "$TAV" "$PTY" "$WORK" < "$WORK/rows" > "$WORK/results"

shopt -s extglob
failed=0 survived=0
while read -r verdict mode old call errno nth role rest; do
    key="$mode $old $call $errno $nth $role"
    known=""
    for pattern in "${KNOWN[@]}"; do
        # shellcheck disable=SC2053
        [[ $key == ${pattern%% -- *} ]] && known=${pattern#* -- }
    done
    if [[ $verdict == pass ]]; then
        survived=$((survived + 1))
        [[ -z $known ]] || { echo "NO LONGER FAILS (take it off the known list): $key $rest"; failed=$((failed + 1)); }
    elif [[ -n $known ]]; then
        echo "known: $key $rest ($known)"
    else
        echo "FAIL $key $rest"
        failed=$((failed + 1))
    fi
done < "$WORK/results"
rows=$(wc -l < "$WORK/results")
echo "$rows injected faults, $survived survived, $((rows - survived)) not"
((rows == $(wc -l < "$WORK/rows"))) || fail "only $rows of $(wc -l < "$WORK/rows") rows reported"
((failed == 0)) || fail "$failed rows failed"
