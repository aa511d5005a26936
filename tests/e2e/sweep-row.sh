# One row of the system-call sweep (syscall_sweep.test.sh): the real program,
# with one system call failed by strace, and what must hold after it.
#
#   bash sweep-row.sh <program> <pty_terminal> <scratch> <mode> <old> <call> <errno> <n>
#
# <mode> piped|pty, <n>: the n-th call of that name fails, <old> no|yes|owned:
# good door files from an earlier run are there before (old_door_files). Prints one line:
# "pass|FAIL <mode> <old> <call> <errno> <n> <role> want=<what> got=<what> [why]".
# The expectations come from the failure rules and the README's exit table,
# worked out here from what the failed call was doing, never from the
# program's own tables or messages.
set -uo pipefail
TAV=$1 PTY=$2 SCRATCH=$3 MODE=$4 OLD=$5 CALL=$6 ERRNO=$7 NTH=$8
HERE=$(dirname "$0")
# shellcheck source=tests/e2e/sweep-tables.sh
source "$HERE/sweep-tables.sh"

ROW="$MODE $OLD $CALL $ERRNO $NTH"
row=$(mktemp -d "$SCRATCH/row.XXXXXX")
door="$row/door"
mkdir "$door"
old_door_files "$door" "$OLD"
# A coverage build's profiles (.ci/coverage.sh) in a directory of the row's
# own: the call it fails may be one of the profile writing's.
if [[ -n ${TAV_COVERAGE_ROWS:-} ]]; then
    GCOV_PREFIX=$(mktemp -d "$TAV_COVERAGE_ROWS/row.XXXXXX")
    export GCOV_PREFIX
fi

# A bound far beyond a run's few seconds: a row that reaches it hangs.
bound=20
inject=(strace -f -qq -o "$row/trace" -e "inject=$CALL:error=$ERRNO:when=$NTH")
case $MODE in
    piped)
        (cd "$door" && exec timeout -s KILL "$bound" setsid -w "${inject[@]}" "$TAV") \
            < "$SCRATCH/answers" > "$row/out" 2> "$row/err"
        status=$?
        ;;
    pty)
        (cd "$door" && exec timeout -s KILL "$bound" "$PTY" --log "$row/out" --shape 2 -- \
            "dialogue:$SCRATCH/answers" end settings -- "$(command -v strace)" -f -qq \
            -o "$row/trace" -e "inject=$CALL:error=$ERRNO:when=$NTH" "$TAV") \
            > "$row/terminal" 2> "$row/err"
        status=$?
        if ((status == 0)); then
            status=$(sed -n 's/^status //p' "$row/terminal")
        else
            status="driver$status"
        fi
        ;;
esac

verdict() {  # verdict pass|FAIL <role> <want> <got> [why]
    echo "$1 $ROW $2 want=$3 got=$4${5:+ $5}"
    [[ $1 == pass ]] && rm -rf "$row"
    exit 0
}

# The call that was failed, as strace shows it, and what it was doing.
injected=$(grep -m1 -n '(INJECTED)' "$row/trace" | cut -d: -f1)
if [[ -z $injected ]]; then
    role=unreached
else
    role=$(role_of "$row/trace" "$injected" "$door")
fi
want=$(expected "$role" "$CALL" "$ERRNO" "$MODE")

if [[ $want == startup ]]; then
    [[ $status == 137 || $status == driver* ]] && verdict FAIL "$role" "$want" "$status" "did not end"
    verdict pass "$role" "$want" "$status"
fi
grep -q '+++ killed by' "$row/trace" && verdict FAIL "$role" "$want" "$status" "ended by a signal: $(grep -m1 '+++ killed by' "$row/trace")"
[[ $status == 137 || $status == driver* ]] && verdict FAIL "$role" "$want" "$status" "did not end (bound ${bound}s) or the terminal driver failed: $(head -c 300 "$row/err")"

# The door files: each the old one byte for byte, or the new one whole; no
# new file left beside them.
for name in TAV.DAT TAV.CFG; do
    case $name in TAV.DAT) new=$FULL_DAT old=$OLD_DAT ;; TAV.CFG) new=$FULL_CFG old=$OLD_CFG ;; esac
    if [[ -e $door/$name ]]; then
        got=$(od -An -tx1 -v "$door/$name" | tr -d ' \n')
        [[ $got == "$(printf '%b' "$new" | od -An -tx1 -v | tr -d ' \n')" ]] && continue
        [[ $OLD != no && $got == "$(printf '%b' "$old" | od -An -tx1 -v | tr -d ' \n')" ]] && continue
        verdict FAIL "$role" "$want" "$status" "$name is neither the old file nor the new one whole: $(head -c 80 "$door/$name" | od -c | head -2 | tr -s ' \n' ' ')"
    elif [[ $OLD != no ]]; then
        verdict FAIL "$role" "$want" "$status" "$name is gone"
    fi
done
left=$(find "$door" -mindepth 1 -maxdepth 1 ! -name TAV.DAT ! -name TAV.CFG -printf '%f ')
[[ -z $left ]] || verdict FAIL "$role" "$want" "$status" "left in the door directory: $left"

if [[ $MODE == pty && $want != late-restore ]]; then
    grep -qx 'settings same' "$row/terminal" ||
        verdict FAIL "$role" "$want" "$status" "terminal settings not given back"
fi

# Status and report: piped, the last line; at a terminal, drawn on the screen.
reports=$(grep -a -o ' in module DAVAVEDA at address ' "$row/out" | wc -l)
report_of() {  # report_of <text>: whether the run reported it as it must
    if [[ $MODE == piped ]]; then
        [[ "$(tail -n 1 "$row/out")" =~ ^"$1 in module DAVAVEDA at address "[0-9A-F]{4}:[0-9A-F]{4}$'\r'$ ]]
    else
        grep -a -q -E "$1 in module DAVAVEDA at address [0-9A-F]{4}:[0-9A-F]{4}" "$row/out"
    fi
}
said=$(grep -a -o -E "[A-Za-z/ -]+ in module DAVAVEDA" "$row/out" | tail -n 1 | sed 's/ in module DAVAVEDA//; s/^ *//')
# A terminal that could not be set up and a run that went on all the same: a good run.
[[ $want == setup && $status == 0 || $want == late-restore ]] && want=ok
case $want in
    ok)
        [[ $status == 0 ]] || verdict FAIL "$role" "$want" "$status/\"$said\"" "not status 0"
        ((reports == 0)) || verdict FAIL "$role" "$want" "$status" "a report on a run that ended well"
        for name in TAV.DAT TAV.CFG; do
            case $name in TAV.DAT) new=$FULL_DAT ;; TAV.CFG) new=$FULL_CFG ;; esac
            [[ "$(od -An -tx1 -v "$door/$name" 2>/dev/null | tr -d ' \n')" == \
                "$(printf '%b' "$new" | od -An -tx1 -v | tr -d ' \n')" ]] ||
                verdict FAIL "$role" "$want" "$status" "$name is not the new file after a run that ended well"
        done
        # What the old files gave the door, kept, unless the call failed was
        # one that carries it over and the file system could not hold it, or
        # said that the old file is not there (then the new one is as any new file).
        if [[ $OLD == owned && ! $role =~ ^(owner|perm|attr-set|attr-query)$ && $ERRNO != ENOENT ]]; then
            for name in TAV.DAT TAV.CFG; do
                [[ $(stat -c %U "$door/$name") == nobody ]] ||
                    verdict FAIL "$role" "$want" "$status" "$name is not the door account's any more"
                getfacl -c "$door/$name" 2>/dev/null | grep -qx 'user:nobody:rw-' ||
                    verdict FAIL "$role" "$want" "$status" "$name lost its access list"
                [[ $(getfattr --only-values -n user.door "$door/$name" 2>/dev/null) == tav ]] ||
                    verdict FAIL "$role" "$want" "$status" "$name lost its user attribute"
            done
        fi
        verdict pass "$role" "$want" "$status"
        ;;
    setup)
        if [[ $status == 1 ]]; then
            for name in TAV.DAT TAV.CFG; do
                case $name in TAV.DAT) old=$OLD_DAT ;; TAV.CFG) old=$OLD_CFG ;; esac
                [[ "$(od -An -tx1 -v "$door/$name" | tr -d ' \n')" == "$(printf '%b' "$old" | od -An -tx1 -v | tr -d ' \n')" ]] ||
                    verdict FAIL "$role" "$want" "$status" "refused, but $name was touched"
            done
            [[ -s $row/err || -s $row/out ]] || verdict FAIL "$role" "$want" "$status" "refused without a word"
        elif [[ $status != 0 ]]; then
            verdict FAIL "$role" "$want" "$status" "neither a good run nor a refusal"
        fi
        verdict pass "$role" "$want" "$status"
        ;;
    hangup | late-hangup)
        [[ $status == 129 || $want == late-hangup && $status == 0 && $reports == 0 ]] ||
            verdict FAIL "$role" "$want" "$status" "a terminal gone ends with 129"
        verdict pass "$role" "$want" "$status"
        ;;
    *)
        text=${MESSAGE[$want]}
        [[ $status == 1 ]] || verdict FAIL "$role" "$want" "$status/\"$said\"" "not status 1"
        ((reports == 1)) || verdict FAIL "$role" "$want" "$status" "$reports reports"
        report_of "$text" || verdict FAIL "$role" "$want" "$status/\"$said\"" "not the report of $want"
        verdict pass "$role" "$want" "$status"
        ;;
esac
