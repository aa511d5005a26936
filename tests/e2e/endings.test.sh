# Every signal whose default action ends a process, at each place a run can
# wait: a prompt of page 1, the closing pause, and "Hit any key to return to
# system". Each ends the run with status 128+n and gives the terminal back:
# settings as before, cursor visible in its start shape (the test terminal
# answers the shape query like xterm, with 2), colours reset.
source "$(dirname "$0")/lib.sh"

PTY=$(readlink -f "$3")
SIGNALS=(TERM HUP INT QUIT USR1 USR2 ALRM VTALRM PROF XCPU TRAP SYS PWR STKFLT IO RTMIN RTMAX)
printf '%s\n' "${FIXTURE_ANSWERS[@]}" > answers

# The steps that bring a run to its place, asleep in the wait that place
# has, and send the signal there; the last text shown before the signal is
# the mark the end is checked after.
steps_for() {  # steps_for <place> <signal number>
    case $1 in
        page1) echo "expect:File name #1 ? |send:Zq|expect:Zq|idle|kill:$2" ;;
        pause) echo "expect:From the Kel System|asleep|kill:$2" ;;
        hitkey) echo "expect:File name #1 ? |send:Zq\\x03|expect:Hit any key to return to system|idle|kill:$2" ;;
    esac
}
mark_for() {
    case $1 in page1) echo Zq ;; pause) echo 'From the Kel System' ;; hitkey) echo 'Hit any key to return to system' ;; esac
}
program_for() {
    case $1 in pause) echo "exec '$TAV' < answers" ;; *) echo "exec '$TAV'" ;; esac
}

# One row, its findings in <row>.result ("ok" or what was wrong).
run_row() {  # run_row <place> <signal name>
    local place=$1 name=$2 number row steps
    number=$(kill -l "$name")
    row="$place-$name"
    IFS='|' read -r -a steps <<< "$(steps_for "$place" "$number")"
    if ! "$PTY" --log "$row.log" --shape 2 -- "${steps[@]}" end settings \
        -- /bin/sh -c "$(program_for "$place")" > "$row.out" 2> "$row.err"; then
        echo "terminal script failed: $(cat "$row.err")" > "$row.result"; return
    fi
    local want=$((128 + number))
    if ! grep -qx "status $want" "$row.out"; then
        echo "$(grep status "$row.out"), expected $want" > "$row.result"; return
    fi
    grep -qx 'settings same' "$row.out" || { echo "terminal settings not given back" > "$row.result"; return; }
    perl -e '
        my ($log, $mark) = @ARGV;
        open my $f, "<:raw", $log or die "no log\n"; local $/; my $all = <$f>;
        my $at = rindex($all, $mark); die "mark not in the output\n" if $at < 0;
        my $tail = substr($all, $at + length $mark);
        my @shapes = $tail =~ /\e\[(\d*) q/g;
        die "start shape not given back exactly once (@shapes)\n" unless "@shapes" eq "2";
        my $spaces = () = $tail =~ / q/g;
        die "stray \" q\"\n" unless $spaces == 1;
        my @looks = $all =~ /\e\[\?25([hl])/g;
        die "cursor left hidden\n" unless @looks && $looks[-1] eq "h";
        my @sgr = $all =~ /\e\[([0-9;]*)m/g;
        die "colours left set\n" unless @sgr && ($sgr[-1] eq "" || $sgr[-1] eq "0");
    ' "$row.log" "$(mark_for "$place")" > "$row.result" 2>&1 && echo ok > "$row.result"
}

# Rows in parallel, a batch at a time.
rows=()
for place in page1 pause hitkey; do
    for name in "${SIGNALS[@]}"; do rows+=("$place $name"); done
done
for ((i = 0; i < ${#rows[@]}; i += 9)); do
    for row in "${rows[@]:i:9}"; do run_row $row & done
    wait
done

failed=0
for row in "${rows[@]}"; do
    set -- $row
    result=$(cat "$1-$2.result")
    [[ $result == ok ]] || { echo "FAIL: SIG$2 at $1: $result" >&2; failed=1; }
done
((failed == 0)) || exit 1
echo PASS
