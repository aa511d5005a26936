# The terminal as the program talks to it, in the test tree's own terminal
# (pty_terminal): the bytes that give it back after every kind of ending when
# it answers the cursor-shape query like xterm, a terminal that goes away
# during the closing pause, and standard input closed at start.
source "$(dirname "$0")/lib.sh"

PTY=$(readlink -f "$3")
printf '%s\n' "${FIXTURE_ANSWERS[@]}" > answers

# check_end <log> <mark> <shape>: after the last <mark> in what the program
# wrote, the cursor shape is given back exactly once, as CSI <shape> SP q, with
# no stray " q"; the cursor ends visible and the colours reset. No shape
# sequence anywhere is followed by a second " q".
check_end() {
    perl -e '
        my ($log, $mark, $shape) = @ARGV;
        open my $f, "<:raw", $log or die "no log\n"; local $/; my $all = <$f>;
        my $at = rindex($all, $mark); die "mark <$mark> not in the output\n" if $at < 0;
        my $tail = substr($all, $at + length $mark);
        my @shapes = $tail =~ /\e\[(\d*) q/g;
        my $spaces = () = $tail =~ / q/g;
        die "shape sent " . scalar(@shapes) . " times after the end: " . join(",", @shapes) . "\n"
            unless @shapes == 1;
        die "stray \" q\" after the end\n" unless $spaces == 1;
        die "shape given back as $shapes[0], expected $shape\n" unless $shapes[0] eq $shape;
        die "a shape sequence followed by another \" q\"\n" if $all =~ /\e\[\d* q q/;
        my @looks = $all =~ /\e\[\?25([hl])/g;
        die "cursor left hidden\n" unless @looks && $looks[-1] eq "h";
        my @sgr = $all =~ /\e\[([0-9;]*)m/g;
        die "colours left set ($sgr[-1])\n" unless @sgr && ($sgr[-1] eq "" || $sgr[-1] eq "0");
    ' "$@"
}

# run_ending <name> <want status> <mark> <steps...> -- <program...>: one ending
# with a terminal that answers the shape query with 2 (steady block).
run_ending() {
    local name=$1 want=$2 mark=$3; shift 3
    rm -f TAV.DAT TAV.CFG
    "$PTY" --log "$name.log" --shape 2 -- "$@" > "$name.out" || fail "$name: the terminal script failed"
    grep -qx "status $want" "$name.out" || fail "$name: $(grep status "$name.out") (expected $want)"
    grep -qx 'settings same' "$name.out" || fail "$name: terminal settings not given back"
    check_end "$name.log" "$mark" 2 || fail "$name: wrong bytes at the end"
}

run_ending normal 0 'From the Kel System' \
    'expect:From the Kel System' asleep 'send: ' end settings -- /bin/sh -c "exec '$TAV' < answers"
run_ending break 130 'Hit any key to return to system' \
    'expect:File name #1 ? ' 'send:ab\x03' 'expect:Hit any key' idle 'send: ' end settings -- "$TAV"
mkdir -p error && mkdir error/TAV.DAT && cp answers error/
run_ending error 1 'Path/File access error' \
    'expect:Path/File access error' end settings -- /bin/sh -c "cd error && exec '$TAV' < answers"
run_ending term 143 'ab' \
    'expect:File name #1 ? ' 'send:ab' 'expect:ab' idle kill:15 end settings -- "$TAV"
run_ending quit 131 'ab' \
    'expect:File name #1 ? ' 'send:ab' 'expect:ab' idle kill:3 end settings -- "$TAV"
# A crash: the handler's last bytes give the answered shape back too, and the
# program then ends by that very signal (a fault and an abort alike).
run_ending crash 139 'ab' \
    'expect:File name #1 ? ' 'send:ab' 'expect:ab' idle kill:11 end settings -- "$TAV"
run_ending abort 134 'ab' \
    'expect:File name #1 ? ' 'send:ab' 'expect:ab' idle kill:6 end settings -- "$TAV"
# Suspended from outside and continued: the give-back while stopped is as exact.
run_ending suspend 143 'Q' \
    'expect:File name #1 ? ' 'send:ab' 'expect:ab' idle kill:20 idle kill:18 idle \
    'send:Q' 'expect:Q' idle kill:15 end settings -- "$TAV"
perl -e 'open my $f, "<:raw", $ARGV[0]; local $/; $_ = <$f>; exit(/\e\[\d* q q/ ? 1 : 0)' suspend.log \
    || fail "suspend: stray \" q\" when the terminal was given back for the stop"

# The terminal goes away during the closing pause (its leader survives, so no
# SIGHUP comes): the run ends for that, with 129, not when the pause runs out
# (0), and it goes to no wait again before it ends.
rm -f TAV.DAT TAV.CFG
"$PTY" --log hangup.log -- 'expect:From the Kel System' asleep hangup end \
    -- /bin/sh -c "exec '$TAV' < answers" > hangup.out || fail "hangup: the terminal script failed"
grep -qx 'status 129' hangup.out || fail "hangup: $(grep status hangup.out), expected 129: the run did not end for the hang-up"
grep -qx 'waits after hangup 0' hangup.out || fail "hangup: the program went on waiting ($(grep 'waits after' hangup.out))"

# Standard input closed at start, at a terminal: it ends like an empty answers
# file (the page shown, "Input past end of file", status 1), nothing waits.
rm -f TAV.DAT TAV.CFG
"$PTY" --log closed.log --stdin-closed -- 'expect:Input past end of file' end settings \
    -- "$TAV" > closed.out || fail "stdin closed at a terminal: no report of the missing input"
grep -qx 'status 1' closed.out || fail "stdin closed at a terminal: $(grep status closed.out)"
grep -qx 'settings same' closed.out || fail "stdin closed at a terminal: settings not given back"
! grep -qF 'Hit any key' closed.log || fail "stdin closed at a terminal: waited for a key"

# And without a terminal: the same report on standard output.
status=0
timeout 10 setsid -w "$TAV" <&- > noterm.out 2>&1 || status=$?
[[ $status == 1 ]] || fail "stdin closed without a terminal: status $status"
grep -qF 'Input past end of file' noterm.out || fail "stdin closed without a terminal: no report"

# A terminal that never answers the start-up queries: page 1 comes at once
# (the program's first sleep is its wait for a key, with page 1 drawn; none
# with a time limit, as a wait for an answer would be, comes before it), the
# end gives back the terminal's own shape, exactly once, and everything else
# as always: its description's reset (Se) where it has one, xterm's steady
# block, else the usual default.
for row in "screen 0" "xterm-256color 2"; do
    set -- $row
    rm -f TAV.DAT TAV.CFG
    TERM=$1 "$PTY" --log silent.log --cursor never --shape never -- idle waits 'expect:File name #1 ? ' \
        'send:ab' 'expect:ab' idle kill:15 end settings -- "$TAV" > silent.out || fail "silent $1: script failed"
    grep -qx 'timed waits 0' silent.out || fail "silent $1: waited before page 1 ($(grep 'timed waits' silent.out))"
    grep -qx 'status 143' silent.out || fail "silent $1: $(grep status silent.out)"
    grep -qx 'settings same' silent.out || fail "silent $1: settings not given back"
    check_end silent.log ab "$2" || fail "silent $1: wrong bytes at the end"
done

# A terminal that answers late, after page 1 and the first keys: the answers
# are taken as answers (the shape comes back at the end), never as keys.
rm -f TAV.DAT TAV.CFG
steps=('expect:File name #1 ? ' 'send:ab' 'expect:ab' idle 'send:c\r')
for prompt in "${FIXTURE_PROMPTS[@]:1}"; do
    steps+=("expect:$(cut -f4 <<< "$prompt")? " 'send:x\r')
done
steps+=('expect:From the Kel System' asleep 'send: ' end settings)
"$PTY" --log late.log --cursor late --late-after ab --shape 2 -- "${steps[@]}" -- "$TAV" > late.out \
    || fail "late answers: script failed"
grep -qx 'status 0' late.out || fail "late answers: $(grep status late.out)"
[[ "$(head -1 TAV.DAT)" == $'ABC\r' ]] || fail "late answers: first answer reads [$(head -1 TAV.DAT | cat -v)]"
check_end late.log 'From the Kel System' 2 || fail "late answers: wrong bytes at the end"
# A terminal that refuses raw mode (its settings call fails) would hand over
# whole lines whose Enter never ends an answer: the run is refused at once
# with a message, status 1, nothing drawn and the settings as they were.
if have_tool strace; then
    rm -f TAV.DAT TAV.CFG
    "$PTY" --log traced.log -- 'expect:File name #1 ? ' 'send:\x03' 'expect:Hit any key' 'send: ' end \
        -- "$(command -v strace)" -f -o "$WORK/ioctls" -e trace=ioctl "$TAV" > traced.out \
        || fail "raw mode refused: the traced run failed"
    # The first settings call is the one that enters raw mode.
    nth=$(grep -n 'TCSETS' ioctls | head -1 | cut -d: -f1)
    [[ -n $nth ]] || fail "raw mode refused: no settings call in the trace"
    "$PTY" --log refused.log -- 'expect:refuses the settings' end settings \
        -- "$(command -v strace)" -f -o /dev/null -e trace=ioctl -e "inject=ioctl:error=EIO:when=$nth" \
        "$TAV" > refused.out || fail "raw mode refused: no message (or no end)"
    grep -qx 'status 1' refused.out || fail "raw mode refused: $(grep status refused.out)"
    grep -qx 'settings same' refused.out || fail "raw mode refused: settings changed"
    ! grep -qF 'File name' refused.log || fail "raw mode refused: the page was drawn"
else
    echo "no strace here: the refused raw mode is not tried"
fi
echo PASS
