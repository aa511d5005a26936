# A line that holds two items is refused at a real terminal: "Redo from start"
# two rows below it, the prompt again below that at column 1, and the page is
# not redrawn; the answer given then is the one stored (upper-cased, as a file name).
source "$(dirname "$0")/lib.sh"

start_pane 80 25 "$TAV; echo \$? > status"
wait_row 5 "$(printf '%18s' '')File name #1 ?"
typed 'a,b'
keys Enter
wait_row 7 "Redo from start"
wait_row 8 "File name #1 ?"
[[ "$(row_text 6)" == "" ]] || fail "row 6 not left alone: [$(row_text 6)]"
[[ "$(cursor_at)" == "7 15" ]] || fail "cursor after the repeated prompt: $(cursor_at)"
typed '"a,b"'
keys Enter
# The next prompt stands at its own row, over whatever is there.
wait_row 6 "$(printf '%18s' '')File description ?"
for _ in $(seq $((FIXTURE_PAGE_PROMPTS[0] - 1))); do keys Enter; done  # the rest of page 1
wait_text "Path to DOOR.SYS ?"
[[ "$(head -c 5 TAV.DAT | od -An -c | tr -d ' ')" == 'A,B\r\n' ]] || fail "stored answer: $(head -c 5 TAV.DAT | od -An -c)"
echo PASS
