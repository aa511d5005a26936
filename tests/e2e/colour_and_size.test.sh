# What the terminal shows, read back through the tests' terminal emulator from
# every byte the program wrote in pty_terminal: page 1 yellow on blue in the
# terminal's 16 colours, in exact VGA colours where COLORTERM says the
# terminal has 24-bit colour; and a window too small for the pages that grows
# when asked, so page 1 comes up, or does not, so the program says why.
source "$(dirname "$0")/lib.sh"

PTY=$(readlink -f "$3")
CELLS=$(readlink -f "$5")

# page1 <name> <size> <pty options...>: runs until page 1 waits, then ends it.
page1() {
    local name=$1 size=$2; shift 2
    rm -f TAV.DAT TAV.CFG
    "$PTY" --log "$name.log" --size "$size" "$@" -- 'expect:File name #1 ? ' idle kill:15 \
        end settings -- /bin/sh -c "exec env $ENVIRONMENT '$TAV'" > "$name.out" ||
        fail "$name: the terminal script failed"
    grep -qx 'status 143' "$name.out" || fail "$name: $(grep status "$name.out")"
    grep -qx 'settings same' "$name.out" || fail "$name: terminal settings not given back"
}

# The title's T (row 2, column 33) with its colours, and the background of a
# blank of the page (row 24, column 1): "T fg bg|bg".
cells() {
    "$CELLS" "$1.log" "$2" 2:33 24:1 |
        awk 'NR == 1 { printf "%s %s %s|", $2, $3, $4 } NR == 2 { print $NF }'
}

ENVIRONMENT="TERM=xterm-256color COLORTERM="
page1 sixteen 80x25
got=$(cells sixteen 80x25)
[[ "$got" == "T 93 44|44" ]] ||
    fail "16 colours: the page shows [$got], expected yellow (93) on blue (44)"

ENVIRONMENT="TERM=xterm-256color COLORTERM=truecolor"
page1 truecolour 80x25
got=$(cells truecolour 80x25)
[[ "$got" == "T rgb:FFFF55 rgb:0000AA|rgb:0000AA" ]] ||
    fail "24-bit colour: the page shows [$got], expected #FFFF55 on #0000AA"
grep -qF '48;2;0;0;170' truecolour.log || fail "24-bit colour: no blue background sent"

# Too small, and the window grows when asked: page 1 at the size asked for.
ENVIRONMENT="TERM=xterm-256color COLORTERM="
page1 grown 70x20 --grow
grep -qF $'\e[8;25;80t' grown.log || fail "too small: the program did not ask to grow"
got=$(cells grown 80x25)
[[ "$got" == "T 93 44|44" ]] || fail "after growing: the page shows [$got]"

# Too small, and the window stays so: a message and status 1, nothing drawn.
rm -f TAV.DAT TAV.CFG
"$PTY" --log small.log --size 70x20 -- 'expect:columns' end settings \
    -- /bin/sh -c "exec env TERM=xterm-256color '$TAV'" > small.out || fail "small: script failed"
grep -qx 'status 1' small.out || fail "small: $(grep status small.out)"
grep -qx 'settings same' small.out || fail "small: terminal settings not given back"
grep -qF 'the pages need at least' small.log || fail "small: no message about the size"
! grep -qF 'File name #1' small.log || fail "small: page 1 drawn on a terminal too small"
echo "colour and size: ok"
