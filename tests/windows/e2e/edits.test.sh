# The editing keys through Wine's console: Ctrl-Left, Insert, End, Backspace,
# Home and overwriting, Esc, and Delete, each seen on the screen and in the
# answer stored.
source "$(dirname "$0")/lib.sh"

start_pane 80 25 "$RUN; echo \$? > status"
INDENT=$(printf '%18s' '')
wait_row 5 "${INDENT}File name #1 ?" "$FIRST_WAIT"
# Each key once the one before has shown its effect: Wine's console on a
# loaded machine takes keys in its own time.
ANSWER_X=$((18 + 15))  # the answer's first column, counted from 0
typed 'hello world'
wait_row 5 "${INDENT}File name #1 ? hello world"
wait_for "$WAIT_LIMIT" '[[ "$(cursor_at)" == "4 $((ANSWER_X + 11))" ]]'
keys C-Left
wait_for "$WAIT_LIMIT" '[[ "$(cursor_at)" == "4 $((ANSWER_X + 6))" ]]'
keys Insert
typed 'big '
wait_row 5 "${INDENT}File name #1 ? hello big world"
key_end
wait_for "$WAIT_LIMIT" '[[ "$(cursor_at)" == "4 $((ANSWER_X + 15))" ]]'
keys BSpace
wait_for "$WAIT_LIMIT" '[[ "$(row_text 5)" == "${INDENT}File name #1 ? hello big worl" ]]'
# Home leaves insert mode: the J overwrites.
key_home
wait_for "$WAIT_LIMIT" '[[ "$(cursor_at)" == "4 $ANSWER_X" ]]'
typed 'J'
wait_for "$WAIT_LIMIT" '[[ "$(row_text 5)" == "${INDENT}File name #1 ? Jello big worl" ]]'
wait_for "$WAIT_LIMIT" '[[ "$(cursor_at)" == "4 $((18 + 15 + 1))" ]]'
keys Delete
wait_for "$WAIT_LIMIT" '[[ "$(row_text 5)" == "${INDENT}File name #1 ? Jllo big worl" ]]'
keys Enter

wait_row 6 "${INDENT}File description ?"
typed 'junk'
wait_row 6 "${INDENT}File description ? junk"
keys Escape
wait_for "$WAIT_LIMIT" '[[ "$(row_text 6)" == "${INDENT}File description ?" ]]'
typed 'Fun'
keys Enter
for _ in $(seq $((FIXTURE_PAGE_PROMPTS[0] - 2))); do keys Enter; done  # the rest of page 1
wait_text "Path to DOOR.SYS ?"
[[ "$(sed -n 1p TAV.DAT)" == $'JLLO BIG WORL\r' ]] || fail "first answer: $(sed -n 1p TAV.DAT | od -c)"
[[ "$(sed -n 4p TAV.DAT)" == $'Fun\r' ]] || fail "second answer: $(sed -n 4p TAV.DAT | od -c)"
echo PASS
