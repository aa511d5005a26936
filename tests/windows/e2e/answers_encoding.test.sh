# Answers files as Windows' tools save them, piped to tavconfig.exe: UTF-8
# with a byte-order mark (Notepad's "UTF-8 with BOM"), UTF-16 LE with one
# (PowerShell's > and Notepad's "Unicode"), UTF-16 BE with one: the door files
# in CP437; CP437 bytes stand as they are.
source "$(dirname "$0")/lib.sh"

# e acute, u diaeresis, sharp s and one half are CP437 0x82, 0x81, 0xE1 and 0xAB.
ANSWERS=(café.zip '½ price' 'c:\files' docs.zip Manuals 'c:\files' tools.zip Utilities 'c:\files'
         'no change' Com1 'c:\bbs' 'c:\bbs\activity.log' 'c:\bbs' 'Café Zürich' Jürgen Groß)
DAT='CAF\x82.ZIP\r\nDOCS.ZIP\r\nTOOLS.ZIP\r\n\xAB price\r\nManuals\r\nUtilities\r\nC:\\FILES\\CAF\x82.ZIP\r\nC:\\FILES\\DOCS.ZIP\r\nC:\\FILES\\TOOLS.ZIP\r\nNO CHANGE\r\nCom1\r\nC:\\BBS\\USERINFO.DAT\r\nC:\\BBS\\ACTIVITY.LOG\r\n'
CFG='C:\\BBS\\DOOR.SYS\r\nCaf\x82 Z\x81rich\r\nJ\x81rgen\r\nGro\xE1\r\n'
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
