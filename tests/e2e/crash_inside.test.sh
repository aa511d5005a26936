# A fault of the program's own (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
# raised inside it at page 1 and during the closing pause, by the tests'
# build of the program (tavconfig_crash: crash_hook.cpp raises it in a wait
# once a trigger file exists). The process ends by that signal, and the
# terminal is left exactly as a normal end leaves it: the same settings and
# every mode the same (cursor, its shape and colour, keypad, pen, margins,
# private modes), read back through the tests' emulator.
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
PTY=$(readlink -f "$3")
CRASHING=$(readlink -f "$7")
MODES=$(readlink -f "$8")
# A sanitized build has handlers of its own for these signals, which report
# and exit instead; the program's own crash path is tried on the plain build.
if ldd "$CRASHING" >/dev/null 2>&1 && ldd "$CRASHING" | grep -q 'libasan\|libubsan'; then
    echo "SKIP: crash end to end (the program is built with the sanitizers)"
    exit 0
fi

# The fixture's answers, the third directory given with a backslash at its
# end, and the TAV.DAT they make.
ANSWERS=("${FIXTURE_ANSWERS[@]}")
ANSWERS[8]='c:\files\'
FULL_DAT=$(fixture_file "${ANSWERS[@]}" TAV.DAT)
printf '%s\n' "${ANSWERS[@]}" > "$WORK/answers"
typed=""
for answer in "${ANSWERS[@]}"; do typed+="${answer//\\/\\\\}\\r"; done

# The signals' numbers and the status of a process they end.
declare -A SIGNO=([SIGSEGV]=11 [SIGBUS]=7 [SIGFPE]=8 [SIGILL]=4 [SIGABRT]=6)

# A normal end of the same build, no trigger ever made.
mkdir "$WORK/normal"
(cd "$WORK/normal" && TAV_CRASH=SIGSEGV TAV_CRASH_TRIGGER="$WORK/no-trigger" \
    "$PTY" --log "$WORK/normal.log" --shape 2 -- "dialogue:$WORK/answers" end settings -- "$CRASHING") \
    > "$WORK/normal.out"
grep -qx 'status 0' "$WORK/normal.out" || fail "the normal run did not end well: $(cat "$WORK/normal.out")"
grep -qx 'settings same' "$WORK/normal.out" || fail "the normal run did not give the settings back"
"$MODES" "$WORK/normal.log" > "$WORK/normal.modes"

for signal in SIGSEGV SIGBUS SIGFPE SIGILL SIGABRT; do
    for when in page1 pause; do
        case_name="$signal at $when"
        dir="$WORK/$signal-$when"
        mkdir "$dir"
        trigger="$dir.trigger"
        steps=("expect:File name #1")
        [[ $when == pause ]] && steps+=("send:$typed" "expect:Thanks for using")
        steps+=("touch:$trigger" "send:x" end settings)
        (cd "$dir" && TAV_CRASH=$signal TAV_CRASH_TRIGGER=$trigger \
            "$PTY" --log "$dir.log" --shape 2 -- "${steps[@]}" -- "$CRASHING") > "$dir.out" ||
            fail "[$case_name] the terminal driver failed: $(cat "$dir.out")"
        want=$((128 + SIGNO[$signal]))
        grep -qx "status $want" "$dir.out" ||
            fail "[$case_name] not ended by the signal (status $want): $(cat "$dir.out")"
        grep -qx 'settings same' "$dir.out" || fail "[$case_name] terminal settings not given back"
        # The modes were on when the fault came: keypad application mode and
        # Alt as Esc, which only the program's end can take back.
        grep -qaF $'\e=' "$dir.log" && grep -qaF $'\e[?1036h' "$dir.log" ||
            fail "[$case_name] the program had not set its modes before the fault"
        "$MODES" "$dir.log" > "$dir.modes"
        diff "$WORK/normal.modes" "$dir.modes" > "$dir.diff" ||
            fail "[$case_name] the terminal is not left as a normal end leaves it (normal < > crash): $(cat "$dir.diff")"
        left=$(find "$dir" -mindepth 1 -printf '%f ')
        if [[ $when == page1 ]]; then
            [[ -z $left ]] || fail "[$case_name] files left after a fault on page 1: $left"
        else
            [[ $left == "TAV.CFG TAV.DAT " || $left == "TAV.DAT TAV.CFG " ]] ||
                fail "[$case_name] the door directory holds: $left"
            expect_bytes "$dir/TAV.DAT" "$FULL_DAT"
        fi
    done
done
