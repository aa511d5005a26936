# Answers files as Windows' tools save them, piped to tavconfig.exe: UTF-8
# with a byte-order mark (Notepad's "UTF-8 with BOM"), UTF-16 LE with one
# (PowerShell's > and Notepad's "Unicode"), UTF-16 BE with one: the door files
# in CP437; CP437 bytes stand as they are.
source "$(dirname "$0")/lib.sh"

# The fixture's answers with letters from outside ASCII (all of them in
# CP437) in a file name, a description and the board's and sysop's names.
ANSWERS=("${FIXTURE_ANSWERS[@]}")
ANSWERS[0]=café.zip
ANSWERS[1]='½ price'
ANSWERS[14]='Café Zürich'
ANSWERS[15]=Jürgen
ANSWERS[16]=Groß
DAT=$(as_cp437 "$(fixture_file "${ANSWERS[@]}" TAV.DAT)")
CFG=$(as_cp437 "$(fixture_file "${ANSWERS[@]}" TAV.CFG)")
run() { env WINEPREFIX="$WINEPREFIX" "$WINE" "$TAV" "$@"; }

for form in 'UTF-8|\xEF\xBB\xBF' 'UTF-16LE|\xFF\xFE' 'UTF-16BE|\xFE\xFF' 'CP437|'; do
    IFS='|' read -r encoding mark <<< "$form"
    { printf "$mark"; printf '%s\r\n' "${ANSWERS[@]}" | iconv -f UTF-8 -t "$encoding"; } > answers.txt
    rm -f TAV.DAT TAV.CFG
    status=0
    run < answers.txt >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || { cat out.txt err.txt >&2; fail "$encoding answers: status $status"; }
    expect_bytes TAV.DAT "$DAT"
    expect_bytes TAV.CFG "$CFG"
done
echo PASS
