# Ended from outside: SIGTERM at a prompt and the terminal gone (SIGHUP).
# Each time: status 128+signal, no wait for a key, the terminal given back.
source "$(dirname "$0")/lib.sh"

for signal in TERM HUP INT; do
    rm -f status before after pid
    start_pane 80 25 "stty -g > before; $TAV < /dev/tty & echo \$! > pid; wait \$!; echo \$? > status; stty -g > after"
    wait_text "File name #1 ?"
    typed 'abc'
    kill -s "$signal" "$(cat pid)"
    wait_file status
    case $signal in TERM) want=143 ;; HUP) want=129 ;; INT) want=130 ;; esac
    [[ "$(cat status)" == "$want" ]] || fail "SIG$signal: status $(cat status)"
    cmp -s before after || fail "SIG$signal: terminal settings not given back"
    ! screen_text | grep -qF "Hit any key" || fail "SIG$signal: waited for a key"
    tmux -L "$SOCKET" kill-server
done
echo PASS
