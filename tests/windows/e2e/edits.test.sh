# The editing keys through Wine's console: Ctrl-Left, Insert, End, Backspace,
# Home and overwriting, Esc, and Delete, each seen on the screen and in the
# answer stored.
source "$(dirname "$0")/lib.sh"

start_pane 80 25 "$RUN; echo \$? > status"
INDENT=$(printf '%18s' '')
wait_row 5 "${INDENT}File name #1 ?" "$FIRST_WAIT"
typed 'hello world'
keys C-Left
keys Insert
typed 'big '
wait_row 5 "${INDENT}File name #1 ? hello big world"
key_end
keys BSpace
wait_for 10 '[[ "$(row_text 5)" == "${INDENT}File name #1 ? hello big worl" ]]'
# Home leaves insert mode: the J overwrites.
key_home
typed 'J'
wait_for 10 '[[ "$(row_text 5)" == "${INDENT}File name #1 ? Jello big worl" ]]'
wait_for 10 '[[ "$(cursor_at)" == "4 $((18 + 15 + 1))" ]]'
keys Delete
wait_for 10 '[[ "$(row_text 5)" == "${INDENT}File name #1 ? Jllo big worl" ]]'
keys Enter

wait_row 6 "${INDENT}File description ?"
typed 'junk'
wait_row 6 "${INDENT}File description ? junk"
keys Escape
wait_for 10 '[[ "$(row_text 6)" == "${INDENT}File description ?" ]]'
typed 'Fun'
keys Enter
for _ in $(seq $((FIXTURE_PAGE_PROMPTS[0] - 2))); do keys Enter; done  # the rest of page 1
wait_text "Path to DOOR.SYS ?"
[[ "$(sed -n 1p TAV.DAT)" == $'JLLO BIG WORL\r' ]] || fail "first answer: $(sed -n 1p TAV.DAT | od -c)"
[[ "$(sed -n 4p TAV.DAT)" == $'Fun\r' ]] || fail "second answer: $(sed -n 4p TAV.DAT | od -c)"
echo PASS
