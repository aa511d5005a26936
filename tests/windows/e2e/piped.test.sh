# Answers piped to tavconfig.exe, with CR LF and with LF line ends, with and
# without a line end after the last answer; too few answers.
source "$(dirname "$0")/lib.sh"

ANSWERS=("${FIXTURE_ANSWERS[@]}")
DAT=$(fixture_file example TAV.DAT)
CFG=$(fixture_file example TAV.CFG)
run() { env WINEPREFIX="$WINEPREFIX" "$WINE" "$TAV" "$@"; }

for form in '\r\n|' '\n|' '\r\n|last' '\n|last'; do
    IFS='|' read -r ending last <<< "$form"
    rm -f TAV.DAT TAV.CFG
    status=0
    printf "%s$ending" "${ANSWERS[@]}" > answers.txt
    [[ -n $last ]] && truncate -s -"$(printf "$ending" | wc -c)" answers.txt
    run < answers.txt >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || { cat out.txt err.txt >&2; fail "answers ending in $ending ${last:+(none after the last)}: status $status"; }
    expect_bytes TAV.DAT "$DAT"
    expect_bytes TAV.CFG "$CFG"
    grep -qF "$(cut -f4 <<< "${FIXTURE_PROMPTS[0]}")? ${ANSWERS[0]}" out.txt || fail "prompt and answer not echoed to standard output"
done

rm -f TAV.DAT TAV.CFG
status=0
printf 'a\r\nb\r\n' | run >out.txt 2>&1 || status=$?
[[ $status == 1 ]] || fail "too few answers: status $status"
grep -qE '^Input past end of file in module DAVAVEDA at address [0-9A-F]{4}:[0-9A-F]{4}' out.txt \
    || { cat -A out.txt >&2; fail "no located report for the missing answers"; }
[[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "a door file was written although page 1 was not complete"
echo PASS
