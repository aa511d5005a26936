# Answers files in the encodings Windows' tools save: UTF-8 and UTF-16 (both
# byte orders) with a byte-order mark give the door files in CP437, as the
# same answers typed at a UTF-8 terminal would; CP437 bytes and UTF-8 without
# a mark stand as they are.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/encoded-answers.sh"

answers() {  # answers <line end>: the answers in UTF-8, one per line
    printf "%s$1" "${ENCODED_ANSWERS[@]}"
}
run_on() {  # run_on <file> <what it is>
    rm -f TAV.DAT TAV.CFG
    local status=0
    setsid -w "$TAV" < "$1" >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || { cat out.txt err.txt >&2; fail "$2: status $status"; }
}

{ printf '\xEF\xBB\xBF'; answers '\r\n'; } > answers.txt
run_on answers.txt "UTF-8 with a mark"
expect_bytes TAV.DAT "$ENCODED_DAT"
expect_bytes TAV.CFG "$ENCODED_CFG"

# As PowerShell's > and Notepad's "Unicode" save: UTF-16 LE, CR LF.
{ printf '\xFF\xFE'; answers '\r\n' | iconv -f UTF-8 -t UTF-16LE; } > answers.txt
run_on answers.txt "UTF-16 LE with a mark"
expect_bytes TAV.DAT "$ENCODED_DAT"
expect_bytes TAV.CFG "$ENCODED_CFG"

# Big-endian, LF line ends, and no line end after the last answer.
{ printf '\xFE\xFF'; answers '\n' | head -c -1 | iconv -f UTF-8 -t UTF-16BE; } > answers.txt
run_on answers.txt "UTF-16 BE with a mark"
expect_bytes TAV.DAT "$ENCODED_DAT"
expect_bytes TAV.CFG "$ENCODED_CFG"

# The same answers as CP437 bytes (the euro sign left out by hand): unchanged.
answers '\r\n' | sed 's/€//' | iconv -f UTF-8 -t CP437 > answers.txt
grep -q $'\x82' answers.txt || fail "the CP437 answers file holds no CP437 byte"
run_on answers.txt "CP437 bytes"
expect_bytes TAV.DAT "$ENCODED_DAT"
expect_bytes TAV.CFG "$ENCODED_CFG"

# UTF-8 without a mark is bytes: each of its two bytes for e acute stands.
answers '\r\n' > answers.txt
run_on answers.txt "UTF-8 without a mark"
[[ "$(hexof TAV.CFG)" == *"$(hexstr 'Caf\xC3\xA9 Z\xC3\xBCrich\r\n')"* ]] \
    || fail "UTF-8 without a mark was converted: TAV.CFG holds [$(hexof TAV.CFG)]"
echo PASS
