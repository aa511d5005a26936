# A whole run in a real terminal at 80x25: every page as it is drawn, the
# colours, the door files byte for byte, and the terminal given back.
source "$(dirname "$0")/lib.sh"

start_pane 80 25 "stty -g > before; $TAV; echo \$? > status; stty -g > after"
wait_text "TAV Configuration"
[[ "$(row_text 2)" == "$(printf '%32s' '')TAV Configuration" ]] || fail "title row: [$(row_text 2)]"
# The colours last set before the title (on its row, or on the row above
# where that row's blanks were drawn in them) include yellow.
screen_ansi | sed -n 1,2p | tr -d '\n' |
    grep -qE $'\e\\[([0-9;]*;)?93(;[0-9;]*)?m(\e\\[[0-9;]*m)*[^\e]*TAV Configuration' ||
    fail "title is not yellow"
screen_ansi | sed -n 1,2p | tr -d '\n' |
    grep -qE $'\e\\[([0-9;]*;)?44(;[0-9;]*)?m(\e\\[[0-9;]*m)*[^\e]*TAV Configuration' ||
    fail "title is not on blue"

INDENT=$(printf '%18s' '')
ask() {  # ask <row> <prompt as shown> <answer>
    wait_row "$1" "$INDENT$2?"
    typed "$3"
    keys Enter
}
ask 5 'File name #1 ' games.zip
ask 6 'File description ' 'Fun games'
[[ "$(row_text 8)" == "$INDENT(Do not include the filename! ex. C:\\FILES\\FREE )" ]] || fail "hint row 8: [$(row_text 8)]"
ask 7 'File #1 path ' 'c:\files'
ask 9 'File name #2 ' docs.zip
# A typed accented letter is stored as its code-page byte; Ctrl-A enters byte 1,
# shown as its PC glyph, never sent raw.
wait_row 10 "${INDENT}File description ?"
typed 'Café '
keys C-a
wait_row 10 "${INDENT}File description ? Café ☺"
[[ "$(cursor_at)" == "9 $((18 + 19 + 6))" ]] || fail "cursor after the typed text: $(cursor_at)"
keys Enter
ask 11 'File #2 path ' 'c:\files'
ask 12 'File name #3' tools.zip
ask 13 'File description ' Utilities
ask 14 'File #3 path ' 'c:\files'
wait_row 16 "$INDENT(Enter NO CHANGE if you do not want to change sec. level)"
ask 15 'Upgrade to what security level ' 50
ask 17 'Com Port for DSZ ' 2
ask 18 'Path to USERINFO.DAT ' 'c:\bbs'
[[ "$(row_text 20)" == "$INDENT(Include filename)" ]] || fail "hint row 20: [$(row_text 20)]"
[[ "$(row_text 15)" == "${INDENT}Upgrade to what security level ? 50" ]] || fail "answer row 15: [$(row_text 15)]"
ask 19 'Path to Activity log ' 'c:\bbs\activity.log'

# The pages after the first, as the fixture has them, with its answers.
for i in "${!FIXTURE_PROMPTS[@]}"; do
    IFS=$'\t' read -r page row column label <<< "${FIXTURE_PROMPTS[i]}"
    ((page > 1)) || continue
    INDENT=$(printf "%$((column - 1))s" '')
    if ((i == FIXTURE_PAGE_PROMPTS[0])); then
        wait_row "$row" "$INDENT$label?"
        [[ -s TAV.DAT ]] || fail "TAV.DAT not written before page 2"
        [[ "$(screen_text | sed -n '9,25p' | tr -d ' \n')" == "" ]] || fail "page 1 left on page 2"
    fi
    ask "$row" "$label" "${FIXTURE_ANSWERS[i]}"
done

wait_text "Thanks for using TAV config!"
[[ "$(row_text 12)" == "$(printf '%25s' '')Thanks for using TAV config!" ]] || fail "thanks row: [$(row_text 12)]"
[[ "$(row_text 13)" == "$(printf '%28s' '')From the Kel System" ]] || fail "credit row: [$(row_text 13)]"
wait_file after 15  # written last, after the status
[[ "$(cat status)" == 0 ]] || fail "status $(cat status)"
cmp -s before after || fail "terminal settings not given back: $(cat before) vs $(cat after)"

expect_bytes TAV.DAT 'GAMES.ZIP\r\nDOCS.ZIP\r\nTOOLS.ZIP\r\nFun games\r\nCaf\x82 \x01\r\nUtilities\r\nC:\\FILES\\GAMES.ZIP\r\nC:\\FILES\\DOCS.ZIP\r\nC:\\FILES\\TOOLS.ZIP\r\n50\r\n2\r\nC:\\BBS\\USERINFO.DAT\r\nC:\\BBS\\ACTIVITY.LOG\r\n'
expect_bytes TAV.CFG "$(fixture_file example TAV.CFG)"
echo PASS
