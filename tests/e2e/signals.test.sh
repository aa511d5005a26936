# Ended from outside at a prompt, in a real terminal: the signals sent most
# often, and some that only a table of every ending signal catches (the first
# and the last real-time one, the ends of its range). Each time:
# status 128+signal, no wait for a key, the terminal given back (settings,
# cursor shown, colours reset for what the shell writes next).
source "$(dirname "$0")/lib.sh"

for signal in TERM HUP INT QUIT USR1 ALRM RTMIN RTMAX; do
    rm -f status before after pid
    start_pane 80 25 "stty -g > before; $TAV < /dev/tty & echo \$! > pid; wait \$!; echo \$? > status; stty -g > after; echo; echo AFTER"
    wait_text "File name #1 ?"
    typed 'abc'
    wait_text "File name #1 ? abc"
    kill -s "$signal" "$(cat pid)"
    wait_file after  # written last, after the status
    want=$((128 + $(kill -l "$signal")))
    [[ "$(cat status)" == "$want" ]] || fail "SIG$signal: status $(cat status), expected $want"
    cmp -s before after || fail "SIG$signal: terminal settings not given back"
    ! screen_text | grep -qF "Hit any key" || fail "SIG$signal: waited for a key"
    wait_text AFTER
    [[ "$(tmux -L "$SOCKET" display -p -t t '#{cursor_flag}')" == 1 ]] || fail "SIG$signal: cursor left hidden"
    # Only resets may stand before what the shell wrote after the end.
    screen_ansi | grep -qE $'^(\e\[(0|39|49|39;49)?m)*AFTER' \
        || { screen_ansi | grep AFTER | cat -v >&2; fail "SIG$signal: colours left set"; }
    next_server
done
echo PASS
