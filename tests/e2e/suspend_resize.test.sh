# The page survives a window resize and a suspension from outside (SIGTSTP,
# then SIGCONT): it is redrawn from the model, typing goes on, and the
# terminal's own settings are back while the program is stopped and at the end.
source "$(dirname "$0")/lib.sh"

JOBS=$(readlink -f "$2")
start_pane 80 25 "stty -g > before; $JOBS $TAV; echo \$? > status; stty -g > after"
wait_text "File name #1 ?"
typed 'abc'
wait_row 5 "$(printf '%18s' '')File name #1 ? abc"

# Shrink below the page and grow back: nothing of the page is lost.
tmux -L "$SOCKET" resize-window -t t -x 80 -y 30
tmux -L "$SOCKET" resize-window -t t -x 80 -y 25
wait_row 2 "$(printf '%32s' '')TAV Configuration"
wait_row 5 "$(printf '%18s' '')File name #1 ? abc"

pid=$(program_pid) || fail "the program is not running in the pane"
kill -TSTP "$pid"
wait_for 5 "[[ \$(ps -o stat= -p $pid) == T* ]]"
[[ "$(stty -g < "$(tmux -L "$SOCKET" display -p -t t '#{pane_tty}')")" == "$(cat before)" ]] \
    || fail "terminal still raw while the program is stopped"
kill -CONT "$pid"
wait_for 10 pane_raw  # running again comes before raw mode is back
typed 'd'
wait_row 5 "$(printf '%18s' '')File name #1 ? abcd"
wait_row 2 "$(printf '%32s' '')TAV Configuration"

kill -TERM "$pid"
wait_file after  # written last, after the status
[[ "$(cat status)" == 143 ]] || fail "status $(cat status)"
cmp -s before after || fail "terminal settings not given back"

# Stopped with SIGSTOP (which cannot be caught) and brought back with fg in an
# interactive shell: the shell put its own settings in place meanwhile, so the
# program must put its raw mode back itself. Enter then finishes the answer and
# nothing is echoed twice.
next_server
# The first part's files would pass the waits and checks below before this
# part's shell has written its own.
rm -f status before after
start_pane 80 25 "PS1=\"\\$ \" exec bash --norc --noprofile -i"
wait_text '$'
typed "stty -g > before; $TAV"; keys Enter
wait_text "File name #1 ?"
typed 'ab'
wait_row 5 "$(printf '%18s' '')File name #1 ? ab"
pid=$(program_pid) || fail "the program is not running in the pane"
kill -STOP "$pid"
wait_text 'Stopped'
typed 'fg'; keys Enter
wait_for 5 "[[ \$(ps -o stat= -p $pid) != T* ]]"
wait_for 10 pane_raw  # running again comes before raw mode is back
typed 'cd'; keys Enter
wait_row 6 "$(printf '%18s' '')File description ?"
[[ "$(row_text 5)" == "$(printf '%18s' '')File name #1 ? abcd" ]] \
    || fail "after fg the answer reads [$(row_text 5)]"
! screen_text | sed -n '7,$p' | grep -q 'cd' || fail "keys echoed by the terminal after fg"
kill -TERM "$pid"
wait_for 5 "! kill -0 $pid 2>/dev/null"
typed 'echo $? > status; stty -g > after'; keys Enter
wait_file after  # written last, after the status
[[ "$(cat status)" == 143 ]] || fail "after fg: status $(cat status)"
cmp -s before after || fail "after fg: terminal settings not given back: [$(cat before)] then [$(cat after)]"

# Answers from a pipe that is slow to come: SIGTSTP from outside is served
# while the program waits on the pipe, not only at its next wait for a key.
next_server
rm -f status before after answers.fifo
mkfifo answers.fifo
exec 3<>answers.fifo  # held open here, so the answers just do not come
start_pane 80 25 "stty -g > before; $JOBS /bin/sh -c \"exec $TAV < answers.fifo\"; echo \$? > status; stty -g > after"
wait_text "File name #1 ?"
pid=$(program_pid) || fail "the program is not running in the pane"
kill -TSTP "$pid"
wait_for 5 "[[ \$(ps -o stat= -p $pid) == T* ]]"
[[ "$(stty -g < "$(tmux -L "$SOCKET" display -p -t t '#{pane_tty}')")" == "$(cat before)" ]] \
    || fail "piped answers: terminal still raw while the program is stopped"
kill -CONT "$pid"
wait_for 5 "[[ \$(ps -o stat= -p $pid) != T* ]]"
kill -TERM "$pid"
wait_file after  # written last, after the status
[[ "$(cat status)" == 143 ]] || fail "piped answers: status $(cat status)"
cmp -s before after || fail "piped answers: terminal settings not given back"
exec 3>&-
echo PASS
