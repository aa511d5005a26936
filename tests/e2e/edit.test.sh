# tavconfig --edit in a real terminal: each prompt starts with the value the
# door files hold, the cursor at its end; Enter keeps it, editing keys change
# it, Esc clears it. Door files compared byte for byte with those before.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/fixture.sh"

# Door files of a plain run, with a quoted comma, blanks and a CP437 byte.
answers=("${FIXTURE_ANSWERS[@]}")
answers[1]='"Fun, games"'
answers[4]='"  Manuals  "'
answers[14]=$'Caf\x82 BBS'
printf '%s\n' "${answers[@]}" > answers
setsid -w "$TAV" < answers > /dev/null 2>&1 || fail "the first run failed"
cp TAV.DAT before.dat
cp TAV.CFG before.cfg

# What each prompt shows pre-typed: the stored value, quoted where needed.
shown=("${FIXTURE_ANSWERS[@]}")
for i in "${!shown[@]}"; do
    [[ ${FIXTURE_UPPER[i]} == 1 ]] && shown[i]=$(LC_ALL=C tr a-z A-Z <<< "${shown[i]}")
done
shown[1]='"Fun, games"'
shown[4]='"  Manuals  "'
shown[14]='Café BBS'

# Waits for prompt <n> (0-based) showing <text> after its "? ", with the
# cursor right after it.
wait_prompt() {  # wait_prompt <n> <text>
    local page row column label
    IFS=$'\t' read -r page row column label <<< "${FIXTURE_PROMPTS[$1]}"
    prompt_row=$row
    prompt_line="$(printf '%*s' $((column - 1)) '')$label? $2"
    prompt_line=${prompt_line%"${prompt_line##*[! ]}"}  # as capture-pane gives it
    prompt_cursor="$((row - 1)) $((column - 1 + ${#label} + 2 + ${#2}))"
    wait_for 10 '[[ "$(row_text $prompt_row)" == "$prompt_line" ]]'
    wait_for 10 '[[ "$(cursor_at)" == "$prompt_cursor" ]]'
}
start_edit() {
    start_pane 80 25 "$TAV --edit; echo \$? > status"
}
# Enter at every prompt from <first> to <last> (0-based), each once it shows its value.
enter_through() {  # enter_through <first> <last>
    local i
    for ((i = $1; i <= $2; i++)); do
        wait_prompt "$i" "${shown[i]}"
        keys Enter
    done
}
finish() {
    wait_file status 20
    [[ "$(cat status)" == 0 ]] || fail "status $(cat status)"
    next_server
    rm -f status
}

LAST=$((${#FIXTURE_PROMPTS[@]} - 1))
PAGE2=${FIXTURE_PAGE_PROMPTS[0]}  # the first prompt of page 2

# Only Enter: both door files as they were, byte for byte.
start_edit
enter_through 0 "$LAST"
finish
cmp before.dat TAV.DAT || fail "Enter only: TAV.DAT changed"
cmp before.cfg TAV.CFG || fail "Enter only: TAV.CFG changed"

# One value changed with End, Backspace and typing: only its line changes.
start_edit
enter_through 0 11
wait_prompt 12 "${shown[12]}"
keys Home End BSpace BSpace BSpace
typed 'TXT'
wait_prompt 12 'C:\BBS\ACTIVITY.TXT'
keys Enter
enter_through 13 "$LAST"
finish
diff <(sed -n 1,12p before.dat) <(sed -n 1,12p TAV.DAT) > /dev/null || fail "lines 1-12 changed"
[[ "$(sed -n 13p TAV.DAT)" == $'C:\\BBS\\ACTIVITY.TXT\r' ]] || fail "line 13: $(sed -n 13p TAV.DAT)"
cmp before.cfg TAV.CFG || fail "TAV.CFG changed"
cp before.dat TAV.DAT

# Esc clears a value, and a new one is typed in its place.
start_edit
enter_through 0 14
wait_prompt 15 "${shown[15]}"
keys Escape
wait_prompt 15 ''
typed 'Kim'
wait_prompt 15 'Kim'
keys Enter
enter_through 16 "$LAST"
finish
cmp before.dat TAV.DAT || fail "Esc: TAV.DAT changed"
[[ "$(sed -n 3p TAV.CFG)" == $'Kim\r' ]] || fail "Esc: line 3 of TAV.CFG: $(sed -n 3p TAV.CFG)"
cp before.cfg TAV.CFG

# Without TAV.CFG, page 2 starts empty.
rm TAV.CFG
start_edit
enter_through 0 $((PAGE2 - 1))
typed_answers=("${answers[@]:0:PAGE2}")
for ((i = PAGE2; i <= LAST; i++)); do
    wait_prompt "$i" ''
    typed "x$i"
    wait_prompt "$i" "x$i"
    keys Enter
    typed_answers+=("x$i")
done
finish
cmp before.dat TAV.DAT || fail "no TAV.CFG: TAV.DAT changed"
expect_bytes TAV.CFG "$(fixture_file "${typed_answers[@]}" TAV.CFG)"
cp before.cfg TAV.CFG

# An unreadable TAV.DAT (a directory there): its name and the reason, status 1,
# nothing drawn, nothing touched.
mv TAV.DAT saved.dat
mkdir TAV.DAT
start_pane 80 25 "printf shell-text; $TAV --edit 2> err; echo \$? > status"
wait_file status
[[ "$(cat status)" == 1 ]] || fail "unreadable: status $(cat status)"
[[ "$(cat err)" == "tavconfig: cannot read TAV.DAT: Is a directory" ]] || fail "unreadable: [$(cat err)]"
[[ "$(row_text 1)" == "shell-text" ]] || fail "unreadable: the screen was drawn on: [$(row_text 1)]"
cmp before.cfg TAV.CFG || fail "unreadable: TAV.CFG touched"
next_server
rm -rf TAV.DAT status err
mv saved.dat TAV.DAT

# Standard input redirected: refused with the usage, status 2, nothing drawn.
start_pane 80 25 "printf shell-text; $TAV --edit < answers 2> err; echo \$? > status"
wait_file status
[[ "$(cat status)" == 2 ]] || fail "--edit < file: status $(cat status)"
grep -q '^usage: tavconfig' err || fail "--edit < file: no usage [$(cat err)]"
[[ "$(row_text 1)" == "shell-text" ]] || fail "--edit < file: the screen was drawn on"
cmp before.dat TAV.DAT && cmp before.cfg TAV.CFG || fail "--edit < file: a door file touched"
echo PASS
