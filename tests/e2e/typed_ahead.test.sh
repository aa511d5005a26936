# Answers typed before the program has taken the terminal over, while the
# shell still starts it: the terminal's settings then turn each Enter into a
# line feed, which must still end its answer. Once the program runs, a line
# feed (Ctrl-J) does nothing. Typed ahead in part, and pasted whole; each run
# writes exactly the door files of the same answers piped in.
ANSWERS=$(readlink -f "$(dirname "$0")/../../doc/answers.example")
source "$(dirname "$0")/lib.sh"
QUEUE=$(readlink -f "$6")

mkdir reference
(cd reference && setsid -w "$TAV" < "$ANSWERS" > /dev/null 2>&1) || fail "reference run failed"

pane_tty() { tmux -L "$SOCKET" display -p -t t '#{pane_tty}'; }
# Starts the program in a pane once the file "go" is there: until then keys
# are typed under the pane's own (cooked) settings, as while a shell starts it.
start_when_told() {
    rm -f go status TAV.DAT TAV.CFG
    start_pane 80 25 "while [ ! -e go ]; do sleep 0.05; done; $TAV ; echo \$? > status"
    wait_for 10 "[[ -n \"\$(pane_tty)\" ]]"
}
# Lets the program start once <bytes> bytes are queued, typed before it.
go_when_queued() {  # go_when_queued <bytes>
    wait_for 10 "(( \$(\"$QUEUE\" \"\$(pane_tty)\") >= $1 ))"
    touch go
}
expect_reference_files() {  # expect_reference_files <what>
    wait_file status 30
    [[ "$(cat status)" == 0 ]] || fail "$1: status $(cat status)"
    for name in TAV.DAT TAV.CFG; do
        cmp -s "$name" "reference/$name" || fail "$1: $name is [$(od -c "$name" | head -4)]"
    done
    next_server
}

# Two answers and their Enters while the shell starts the program, the rest after.
start_when_told
first=$(sed -n 1p "$ANSWERS"); second=$(sed -n 2p "$ANSWERS")
typed "$first"; keys Enter; typed "$second"; keys Enter
go_when_queued $((${#first} + ${#second} + 2))
wait_text "File #1 path ?"
[[ "$(screen_text)" == *"File name #1 ? $first"* ]] || fail "typed ahead: first answer not in its field"
# A line feed typed now does nothing: the answer goes on.
typed "$(sed -n 3p "$ANSWERS")"; keys C-j
sed -n '4,$p' "$ANSWERS" | while IFS= read -r answer; do keys Enter; typed "$answer"; done
keys Enter
expect_reference_files "typed ahead"

# Every answer pasted right after the command.
start_when_told
tmux -L "$SOCKET" set-buffer -b answers "$(cat "$ANSWERS")
"
tmux -L "$SOCKET" paste-buffer -b answers -t t
go_when_queued "$(wc -c < "$ANSWERS")"
expect_reference_files "pasted ahead"
echo PASS
