# A terminal that stops reading (a frozen link, a paused terminal, a full
# pipe): after page 1 it takes no more output and nothing more is read. Each
# ending signal still ends the run: the terminal gets back what fits without
# a wait, its settings are restored, TAV.DAT of page 1 stays whole, no
# temporary file is left, and the status is 128+n.
source "$(dirname "$0")/lib.sh"

PTY=$(readlink -f "$3")

page1=('File name #1 ' 'File description ' 'File #1 path ' 'File name #2 ' 'File description '
    'File #2 path ' 'File name #3' 'File description ' 'File #3 path '
    'Upgrade to what security level ' 'Com Port for DSZ ' 'Path to USERINFO.DAT '
    'Path to Activity log ')
steps=()
for prompt in "${page1[@]}"; do steps+=("expect:$prompt? " 'send:x\r'); done
steps+=('expect:Path to DOOR.SYS ? ' stall 'send:y')

# And when it stops reading just as the last answer's Enter comes, so the
# program writes TAV.CFG and its closing screen to a terminal that takes
# nothing: the configuration file is whole or not there, never half.
last=("${steps[@]:0:${#steps[@]}-3}" 'expect:Path to DOOR.SYS ? ' 'send:x\r' \
    'expect:Name of BBS ? ' 'send:x\r' "expect:SysOp's First name ? " 'send:x\r' \
    "expect:SysOp's Last name ? " 'send:x' 'expect:x' stall 'send:\r')
for signal in TERM HUP; do
    number=$(kill -l "$signal")
    rm -rf "last-$signal" && mkdir "last-$signal" && cd "last-$signal"
    "$PTY" --log out.log --shape 2 -- "${last[@]}" "kill:$number" end settings \
        -- "$TAV" > out 2> err || fail "last answer, SIG$signal: $(cat err)"
    grep -qx "status $((128 + number))" out || fail "last answer, SIG$signal: $(grep status out)"
    grep -qx 'settings same' out || fail "last answer, SIG$signal: terminal settings not given back"
    [[ ! -e TAV.CFG || $(tr -d '\r' < TAV.CFG | grep -c .) == 4 ]] \
        || fail "last answer, SIG$signal: TAV.CFG half written"
    left=$(find . -maxdepth 1 -name '.*.tmp')
    [[ -z $left ]] || fail "last answer, SIG$signal: temporary file left: $left"
    cd ..
done

for signal in TERM HUP INT QUIT USR1 RTMIN; do
    number=$(kill -l "$signal")
    rm -rf "run-$signal" && mkdir "run-$signal" && cd "run-$signal"
    "$PTY" --log out.log --shape 2 -- "${steps[@]}" "kill:$number" end settings \
        -- "$TAV" > out 2> err || fail "SIG$signal: $(cat err)"
    grep -qx "status $((128 + number))" out || fail "SIG$signal: $(grep status out)"
    grep -qx 'settings same' out || fail "SIG$signal: terminal settings not given back"
    [[ $(tr -d '\r' < TAV.DAT | grep -c .) == 13 ]] || fail "SIG$signal: TAV.DAT not whole"
    [[ ! -e TAV.CFG ]] || fail "SIG$signal: TAV.CFG written"
    left=$(find . -maxdepth 1 -name '.*.tmp')
    [[ -z $left ]] || fail "SIG$signal: temporary file left: $left"
    cd ..
done

# A terminal that takes nothing from the very start: the first picture finds
# no room, and an ending signal during that first wait still ends the run.
# The output is stopped first; then the terminal's buffer is filled to the
# brim without blocking, and only then does the program start.
rm -rf first && mkdir first && cd first
start="while [ ! -e go ]; do :; done
dd if=/dev/zero of=/dev/tty bs=65536 count=4 oflag=nonblock 2>/dev/null
exec '$TAV'"
"$PTY" --log out.log -- stall touch:go idle kill:15 end settings -- /bin/sh -c "$start" \
    > out 2> err || fail "stalled from the start: $(cat err)"
grep -qx 'status 143' out || fail "stalled from the start: $(grep status out)"
grep -qx 'settings same' out || fail "stalled from the start: terminal settings not given back"
cd ..
echo PASS
