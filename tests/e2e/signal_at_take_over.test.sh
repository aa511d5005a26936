# A signal that ends the run, arriving while the program takes the terminal
# over, at each terminal call it makes up to the count of keys typed ahead
# once the terminal is raw: status 128+signal, the terminal settings as they
# were, and nothing drawn after the signal. strace delivers the signal as the
# call is entered, so each row hits its moment exactly.
source "$(dirname "$0")/lib.sh"

if ldd "$TAV" >/dev/null 2>&1 && ldd "$TAV" | grep -q 'libasan\|libubsan'; then
    # The sanitizers' own start-up makes terminal calls that are not the program's.
    echo "SKIP: signal at take-over (the program is built with the sanitizers)"
    exit 0
fi

# The terminal calls of a plain start, up to the count of keys typed ahead
# that follows setting raw mode (the trace as far as page 1 is enough).
run_traced() {  # run_traced <extra strace options...>
    rm -f before after status trace
    start_pane 80 25 "stty -g > before; strace -qq -s 65536 -o trace -e trace=ioctl,write $* $TAV < /dev/tty; echo \$? > status; stty -g > after; echo; echo AFTER"
}
run_traced
wait_text "File name #1 ?"
next_server
grep '^ioctl(' trace > ioctls
raw=$(grep -n -m1 -E ', (SNDCTL_TMR_START or )?TCSETS' ioctls | cut -d: -f1)
[[ -n $raw ]] || { cat trace >&2; fail "no ioctl sets the terminal's settings"; }
last=$(tail -n +"$raw" ioctls | grep -n -m1 FIONREAD | cut -d: -f1)
[[ -n $last ]] || { cat trace >&2; fail "no count of keys typed ahead after raw mode"; }
last=$((raw + last - 1))

for ((n = 1; n <= last; n++)); do
    run_traced -e "inject=ioctl:signal=TERM:when=$n"
    wait_file after
    grep -q -- '--- SIGTERM' trace || { cat trace >&2; fail "ioctl $n: no SIGTERM delivered"; }
    [[ "$(cat status)" == 143 ]] || { cat trace >&2; fail "SIGTERM at ioctl $n: status $(cat status), expected 143"; }
    cmp -s before after || fail "SIGTERM at ioctl $n: terminal settings not given back"
    # Nothing of the pages after the signal: only the give-back is written.
    ! sed -n '/--- SIGTERM/,$p' trace | grep -q 'File name' \
        || { cat trace >&2; fail "SIGTERM at ioctl $n: page 1 drawn after the signal"; }
    next_server
done
echo "PASS ($last terminal calls)"
