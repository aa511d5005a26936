# Answers files as Windows' tools save them, piped to tavconfig.exe: UTF-8
# with a byte-order mark (Notepad's "UTF-8 with BOM"), UTF-16 LE with one
# (PowerShell's > and Notepad's "Unicode"), UTF-16 BE with one: the door files
# in CP437 (a euro sign, which CP437 has not, left out); CP437 bytes stand as
# they are.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../../e2e/encoded-answers.sh"
run() { env WINEPREFIX="$WINEPREFIX" "$WINE" "$TAV" "$@"; }

for form in 'UTF-8|\xEF\xBB\xBF' 'UTF-16LE|\xFF\xFE' 'UTF-16BE|\xFE\xFF' 'CP437|'; do
    IFS='|' read -r encoding mark <<< "$form"
    # CP437 has no euro sign: the CP437 bytes leave it out by hand, the
    # program leaves it out of the others.
    { printf "$mark"; printf '%s\r\n' "${ENCODED_ANSWERS[@]}" |
        if [[ $encoding == CP437 ]]; then sed 's/€//'; else cat; fi |
        iconv -f UTF-8 -t "$encoding"; } > answers.txt
    rm -f TAV.DAT TAV.CFG
    status=0
    run < answers.txt >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || { cat out.txt err.txt >&2; fail "$encoding answers: status $status"; }
    expect_bytes TAV.DAT "$ENCODED_DAT"
    expect_bytes TAV.CFG "$ENCODED_CFG"
done
echo PASS
