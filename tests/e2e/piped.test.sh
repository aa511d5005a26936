# Answers piped on standard input, with no terminal in the way: both line-end
# conventions, a last line without a line end, too few answers, and a data
# file that cannot be opened.
source "$(dirname "$0")/lib.sh"

ANSWERS=("${FIXTURE_ANSWERS[@]}")
DAT=$(fixture_file example TAV.DAT)
CFG=$(fixture_file example TAV.CFG)


# Each line end, with and without one after the last answer (as many editors
# save a file).
for form in '\n|' '\r\n|' '\n|last' '\r\n|last'; do
    IFS='|' read -r ending last <<< "$form"
    rm -f TAV.DAT TAV.CFG
    status=0
    printf "%s$ending" "${ANSWERS[@]}" > answers.txt
    [[ -n $last ]] && truncate -s -"$(printf "$ending" | wc -c)" answers.txt
    setsid -w "$TAV" < answers.txt >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || { cat out.txt err.txt >&2; fail "answers ending in $ending ${last:+(none after the last)}: status $status"; }
    expect_bytes TAV.DAT "$DAT"
    expect_bytes TAV.CFG "$CFG"
    grep -qF "$(cut -f4 <<< "${FIXTURE_PROMPTS[0]}")? ${ANSWERS[0]}" out.txt || fail "prompt and answer not echoed to standard output"
done

# Without a terminal nothing is drawn, so nothing is held: once TAV.CFG is in
# place the run makes no further wait of any kind (the trace is the oracle,
# not a clock), and ends with the status of a normal end.
rm -f TAV.DAT TAV.CFG
printf '%s\n' "${ANSWERS[@]}" > answers.txt
status=0
# A sanitized build cannot check for leaks under ptrace; the trace is what counts here.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" setsid -w strace -f -qq -o trace.txt -e trace=rename,renameat,renameat2,poll,ppoll,select,pselect6,nanosleep,clock_nanosleep,epoll_wait,epoll_pwait \
    "$TAV" < answers.txt >out.txt 2>err.txt || status=$?
[[ $status == 0 ]] || { cat err.txt trace.txt >&2; fail "piped run without a terminal: status $status"; }
expect_bytes TAV.DAT "$DAT"
expect_bytes TAV.CFG "$CFG"
grep -q 'rename.*TAV\.CFG' trace.txt || { cat trace.txt >&2; fail "no rename onto TAV.CFG in the trace"; }
waits_after=$(sed -n '/rename.*TAV\.CFG/,$p' trace.txt | grep -cE '(poll|select|sleep|epoll_p?wait)\(' || true)
[[ $waits_after == 0 ]] || { cat trace.txt >&2; fail "$waits_after waits after TAV.CFG was written, with nothing drawn"; }

# Too few answers: the located report, status 1, nothing written; also when
# the last answer given has no line end.
for few in 'a\r\nb\r\n' 'a\r\nb'; do
    rm -f TAV.DAT TAV.CFG
    status=0
    printf "$few" | setsid -w "$TAV" >out.txt 2>&1 || status=$?
    [[ $status == 1 ]] || fail "too few answers ($few): status $status"
    grep -qE $'^Input past end of file in module DAVAVEDA at address [0-9A-F]{4}:[0-9A-F]{4}\r$' out.txt \
        || { cat -A out.txt >&2; fail "no located report for the missing answers ($few)"; }
    grep -qF '? b' out.txt || fail "the last answer without a line end was not taken ($few)"
    [[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "a door file was written although page 1 was not complete"
done

# TAV.DAT is a directory: access error, TAV.CFG never created.
rm -f TAV.DAT TAV.CFG; mkdir TAV.DAT
status=0
printf '%s\n' "${ANSWERS[@]}" | setsid -w "$TAV" >out.txt 2>&1 || status=$?
[[ $status == 1 ]] || fail "TAV.DAT a directory: status $status"
grep -qE '^Path/File access error in module DAVAVEDA at address ' out.txt || { cat -A out.txt >&2; fail "no access error"; }
[[ ! -e TAV.CFG ]] || fail "TAV.CFG written after TAV.DAT failed"
echo PASS
