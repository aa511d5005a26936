# A crash in the middle of a run, as SIGSEGV, SIGBUS or SIGABRT delivers it:
# the terminal gets back all that a normal end gives back, in one write from
# the handler (colours reset, cursor shown in its start shape, cursor keys
# and keypad in their usual mode, xterm's Alt-sends-Esc setting and the
# cursor colour restored), then its settings; the status is the signal's.
# The Linux console gets its own cursor size back, never a DECSCUSR.
source "$(dirname "$0")/lib.sh"

PTY=$(readlink -f "$3")

# One row: the log's end after the mark must be exactly the give-back bytes.
crash_row() {  # crash_row <TERM> <signal> <printf-escaped give-back bytes>
    local term=$1 number want
    number=$(kill -l "$2")
    want=$((128 + number))
    rm -f crash.log crash.out crash.err
    TERM=$term "$PTY" --log crash.log --shape 3 -- "expect:File name #1 ? " "send:Zq" "expect:Zq" \
        "kill:$number" end settings -- /bin/sh -c "ulimit -c 0; exec '$TAV'" > crash.out 2> crash.err \
        || fail "$term SIG$2: terminal script failed: $(cat crash.err)"
    grep -qx "status $want" crash.out || fail "$term SIG$2: $(grep status crash.out), expected $want"
    grep -qx 'settings same' crash.out || fail "$term SIG$2: terminal settings not given back"
    perl -e '
        my ($log, $want) = @ARGV;
        open my $f, "<:raw", $log or die "no log\n"; local $/; my $all = <$f>;
        $want =~ s/\\e/\e/g; $want =~ s/\\a/\a/g; $want =~ s/\\r/\r/g; $want =~ s/\\n/\n/g;
        my $end = substr($all, -length $want);
        (my $shown = $end) =~ s/\e/\\e/g;
        die "the run ends with [$shown]\n" unless $end eq $want;
    ' crash.log "$3" || fail "$term SIG$2: not all given back"
}

crash_row xterm-256color SEGV '\e[m\e[?25h\e[3 q\e[?1l\e>\e[?1036r\e]112\a\r\n'
crash_row xterm-256color ABRT '\e[m\e[?25h\e[3 q\e[?1l\e>\e[?1036r\e]112\a\r\n'
crash_row screen BUS '\e[m\e[?25h\e[3 q\e[?1l\e>\r\n'
crash_row linux SEGV '\e[m\e[?25h\e[?0c\e>\r\n'
echo PASS
