# A whole run in Wine's console at 80x25: every page at its place, yellow on
# blue, a typed accented letter and a control glyph, and the door files byte
# for byte.
source "$(dirname "$0")/lib.sh"

start_pane 80 25 "$RUN; echo \$? > status"
wait_text "TAV Configuration" "$FIRST_WAIT"
wait_row 2 "$(printf '%32s' '')TAV Configuration"
# The pane gives the colours where they change: the whole page is in them.
title_ansi=$(screen_ansi | sed -n 1,2p | tr -d '\n')
grep -qE $'\e\\[([0-9;]*;)?93(;[0-9;]*)?m' <<<"$title_ansi" || fail "title is not yellow"
grep -qE $'\e\\[([0-9;]*;)?44(;[0-9;]*)?m' <<<"$title_ansi" || fail "title is not on blue"
! grep -qE $'\e\\[([0-9;]*;)?(3[0-79]|4[0-35-9]|9[0-24-7])(;[0-9;]*)?m' <<<"$title_ansi" || fail "other colours on the title rows"

INDENT=$(printf '%18s' '')
ask() {  # ask <row> <prompt as shown> <answer>
    wait_row "$1" "$INDENT$2?"
    typed "$3"
    keys Enter
}
# The console's cursor is shown while a key is awaited, after the prompt.
wait_row 5 "${INDENT}File name #1 ?"
cursor_flag() { tmux -L "$SOCKET" display-message -p -t t '#{cursor_flag}'; }
wait_for "$WAIT_LIMIT" '[[ "$(cursor_at) $(cursor_flag)" == "4 33 1" ]]'
ask 5 'File name #1 ' games.zip
ask 6 'File description ' 'Fun games'
# Wine's console draws on the pane in its own time: wait for rows, never
# look just once.
wait_for "$WAIT_LIMIT" '[[ "$(row_text 8)" == "$INDENT(Do not include the filename! ex. C:\\FILES\\FREE )" ]]'
ask 7 'File #1 path ' 'c:\files'
ask 9 'File name #2 ' docs.zip
# A typed accented letter is stored as its code-page byte; Ctrl-A enters byte 1,
# shown as its glyph.
wait_row 10 "${INDENT}File description ?"
typed 'Café '
keys C-a
wait_row 10 "${INDENT}File description ? Café ☺"
wait_for "$WAIT_LIMIT" '[[ "$(cursor_at)" == "9 $((18 + 19 + 6))" ]]'
keys Enter
ask 11 'File #2 path ' 'c:\files'
ask 12 'File name #3' tools.zip
ask 13 'File description ' Utilities
ask 14 'File #3 path ' 'c:\files'
wait_row 16 "$INDENT(Enter NO CHANGE if you do not want to change sec. level)"
ask 15 'Upgrade to what security level ' 50
ask 17 'Com Port for DSZ ' 2
ask 18 'Path to USERINFO.DAT ' 'c:\bbs'
wait_for "$WAIT_LIMIT" '[[ "$(row_text 20)" == "$INDENT(Include filename)" ]]'
ask 19 'Path to Activity log ' 'c:\bbs\activity.log'

# The pages after the first, as the fixture has them, with its answers.
for i in "${!FIXTURE_PROMPTS[@]}"; do
    IFS=$'\t' read -r page row column label <<< "${FIXTURE_PROMPTS[i]}"
    ((page > 1)) || continue
    INDENT=$(printf "%$((column - 1))s" '')
    if ((i == FIXTURE_PAGE_PROMPTS[0])); then
        wait_row "$row" "$INDENT$label?"
        [[ -s TAV.DAT ]] || fail "TAV.DAT not written before page 2"
        wait_for "$WAIT_LIMIT" '[[ "$(screen_text | sed -n "9,25p" | tr -d " \n")" == "" ]]'
    fi
    ask "$row" "$label" "${FIXTURE_ANSWERS[i]}"
done

wait_text "Thanks for using TAV config!"
wait_row 12 "$(printf '%25s' '')Thanks for using TAV config!"
# Hidden during the closing pause, and shown again once the program has ended.
wait_for 2 '[[ "$(cursor_flag)" == 0 ]]'
wait_file status
[[ "$(cat status)" == 0 ]] || fail "status $(cat status)"
wait_for "$WAIT_LIMIT" '[[ "$(cursor_flag)" == 1 ]]'

expect_bytes TAV.DAT 'GAMES.ZIP\r\nDOCS.ZIP\r\nTOOLS.ZIP\r\nFun games\r\nCaf\x82 \x01\r\nUtilities\r\nC:\\FILES\\GAMES.ZIP\r\nC:\\FILES\\DOCS.ZIP\r\nC:\\FILES\\TOOLS.ZIP\r\n50\r\n2\r\nC:\\BBS\\USERINFO.DAT\r\nC:\\BBS\\ACTIVITY.LOG\r\n'
expect_bytes TAV.CFG "$(fixture_file example TAV.CFG)"
echo PASS
