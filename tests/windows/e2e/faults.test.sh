# Door files that cannot be written, through Wine's file system: TAV.DAT a
# directory (in the console: the report, "Hit any key", status 1) and a
# read-only TAV.DAT or TAV.CFG (answers piped: the report on standard output);
# each time "Path/File access error", the file left as it was.
source "$(dirname "$0")/lib.sh"

mkdir TAV.DAT
start_pane 80 25 "$RUN; echo \$? > status"
wait_text "File name #1 ?" "$FIRST_WAIT"
for _ in $(seq "${FIXTURE_PAGE_PROMPTS[0]}"); do keys Enter; done
wait_text "Hit any key to return to system"
screen_text | grep -qE '^Path/File access error in module DAVAVEDA at address [0-9A-F]{4}:[0-9A-F]{4}$' \
    || { screen_text >&2; fail "no located access error on the screen"; }
press_until_ended status
[[ "$(cat status)" == 1 ]] || fail "TAV.DAT a directory: status $(cat status)"
[[ -d TAV.DAT && -z "$(ls -A TAV.DAT)" ]] || fail "the directory TAV.DAT was changed"
[[ ! -e TAV.CFG ]] || fail "TAV.CFG written after TAV.DAT failed"
rmdir TAV.DAT

# Read-only: the unix file without write bits is a file with the read-only attribute.
answers=$(printf 'x\r\n%.0s' $(seq "${#FIXTURE_PROMPTS[@]}"))
for name in TAV.DAT TAV.CFG; do
    rm -f TAV.DAT TAV.CFG
    printf 'old\r\n' > "$name"
    chmod 444 "$name"
    status=0
    printf '%s' "$answers" | env WINEPREFIX="$WINEPREFIX" "$WINE" "$TAV" >out.txt 2>&1 || status=$?
    [[ $status == 1 ]] || { cat out.txt >&2; fail "read-only $name: status $status"; }
    grep -qE '^Path/File access error in module DAVAVEDA at address ' out.txt \
        || { cat -A out.txt >&2; fail "read-only $name: no access error"; }
    expect_bytes "$name" 'old\r\n'
    if [[ $name == TAV.CFG ]]; then
        [[ "$(tr -cd '\n' < TAV.DAT | wc -c)" == "$(fixture_lines TAV.DAT)" ]] || fail "TAV.DAT not complete before TAV.CFG failed"
    else
        [[ ! -e TAV.CFG ]] || fail "TAV.CFG written after TAV.DAT failed"
    fi
    chmod 644 "$name"
done
echo PASS
