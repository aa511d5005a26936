# Answers files in the encodings Windows' tools save: UTF-8 and UTF-16 (both
# byte orders) with a byte-order mark give the door files in CP437, as the
# same answers typed at a UTF-8 terminal would; CP437 bytes and UTF-8 without
# a mark stand as they are.
source "$(dirname "$0")/lib.sh"

# The fixture's answers with letters from outside ASCII in a file name, a
# description and the board's and sysop's names; the euro sign is not in
# CP437 and is left out, as at the terminal.
ANSWERS=("${FIXTURE_ANSWERS[@]}")
ANSWERS[0]=café.zip
ANSWERS[1]='½ price € off'
ANSWERS[14]='Café Zürich'
ANSWERS[15]=Jürgen
ANSWERS[16]=Groß
DAT=$(as_cp437 "$(fixture_file "${ANSWERS[@]}" TAV.DAT)")
CFG=$(as_cp437 "$(fixture_file "${ANSWERS[@]}" TAV.CFG)")

answers() {  # answers <line end>: the answers in UTF-8, one per line
    printf "%s$1" "${ANSWERS[@]}"
}
run_on() {  # run_on <file> <what it is>
    rm -f TAV.DAT TAV.CFG
    local status=0
    setsid -w "$TAV" < "$1" >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || { cat out.txt err.txt >&2; fail "$2: status $status"; }
}

{ printf '\xEF\xBB\xBF'; answers '\r\n'; } > answers.txt
run_on answers.txt "UTF-8 with a mark"
expect_bytes TAV.DAT "$DAT"
expect_bytes TAV.CFG "$CFG"

# As PowerShell's > and Notepad's "Unicode" save: UTF-16 LE, CR LF.
{ printf '\xFF\xFE'; answers '\r\n' | iconv -f UTF-8 -t UTF-16LE; } > answers.txt
run_on answers.txt "UTF-16 LE with a mark"
expect_bytes TAV.DAT "$DAT"
expect_bytes TAV.CFG "$CFG"

# Big-endian, LF line ends, and no line end after the last answer.
{ printf '\xFE\xFF'; answers '\n' | head -c -1 | iconv -f UTF-8 -t UTF-16BE; } > answers.txt
run_on answers.txt "UTF-16 BE with a mark"
expect_bytes TAV.DAT "$DAT"
expect_bytes TAV.CFG "$CFG"

# The same answers as CP437 bytes (the euro sign left out by hand): unchanged.
answers '\r\n' | sed 's/€//' | iconv -f UTF-8 -t CP437 > answers.txt
grep -q $'\x82' answers.txt || fail "the CP437 answers file holds no CP437 byte"
run_on answers.txt "CP437 bytes"
expect_bytes TAV.DAT "$DAT"
expect_bytes TAV.CFG "$CFG"

# UTF-8 without a mark is bytes: each of its two bytes for e acute stands.
answers '\r\n' > answers.txt
run_on answers.txt "UTF-8 without a mark"
[[ "$(hexof TAV.CFG)" == *"$(hexstr 'Caf\xC3\xA9 Z\xC3\xBCrich\r\n')"* ]] \
    || fail "UTF-8 without a mark was converted: TAV.CFG holds [$(hexof TAV.CFG)]"
echo PASS
