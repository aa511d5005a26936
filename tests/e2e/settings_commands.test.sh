# --answers and --show on real door files: those of a real run, missing ones,
# hand-edited ones, unreadable ones, ones the disk fails to give back, and
# planted links. --answers piped back into a run writes the same door files
# byte for byte; --show names each setting by its label, in UTF-8.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/fixture.sh"
PROMPTS=${#FIXTURE_PROMPTS[@]}
# "label: value" for each prompt of the fixture, the values given in order;
# an empty value for each prompt after those given (a prompt the answers
# above leave empty, or a line the hand-edited files lack).
show_lines() {  # show_lines <name of an array of values>
    local -n shown_values=$1
    local i page row column label
    for i in "${!FIXTURE_PROMPTS[@]}"; do
        IFS=$'\t' read -r page row column label <<< "${FIXTURE_PROMPTS[i]}"
        printf '%s: %s\n' "${label% }" "${shown_values[i]-}"
    done
}

run_piped() {  # run_piped <answers file>: a plain run in the current directory
    setsid -w "$TAV" < "$1" > run.out 2> run.err || { cat run.out run.err >&2; fail "run on $1 failed"; }
}

# Answers as a sysop types them: lower case, a quoted comma, quoted blanks,
# CP437 bytes (0x82 é, 0xE9 Θ, 0x01 ☺), a double quote inside, empty answers.
printf '%b' 'games.zip\n"Fun, games"\nc:\\files\ndocs.zip\n"  two blanks  "\nc:\\files\\docs\n' > answers
printf '%b' '\n\x82t\xe9 \x01\n\n no change\nCom1\nc:\\bbs\nc:\\bbs\\activity.log\n' >> answers
printf '%b' 'c:\\bbs\nThe "Kel" BBS\nJo\nSmith\n' >> answers
given=$(wc -l < answers)
pad_lines() { local i; for ((i = $1; i < PROMPTS; i++)); do printf '\\n'; done; }
printf '%b' "$(pad_lines "$given")" >> answers  # an empty answer for any further prompt
mkdir first second
(cd first && run_piped ../answers)

# --answers of those files, piped into a second run elsewhere: the same files.
(cd first && setsid -w "$TAV" --answers > ../first.answers 2> ../answers.err) || fail "--answers: status $?"
[[ ! -s answers.err ]] || fail "--answers warned: $(cat answers.err)"
[[ "$(wc -l < first.answers)" == "$PROMPTS" ]] || fail "--answers: $(wc -l < first.answers) lines"
(cd second && run_piped ../first.answers)
cmp first/TAV.DAT second/TAV.DAT || fail "TAV.DAT differs after --answers"
cmp first/TAV.CFG second/TAV.CFG || fail "TAV.CFG differs after --answers"
expect_bytes first.answers 'GAMES.ZIP\n"Fun, games"\nC:\\FILES\nDOCS.ZIP\n"  two blanks  "\nC:\\FILES\\DOCS\n\n\x82t\xe9 \x01\n\nNO CHANGE\nCom1\nC:\\BBS\nC:\\BBS\\ACTIVITY.LOG\nC:\\BBS\nThe "Kel" BBS\nJo\nSmith\n'"$(pad_lines "$given")"

# The script's way to change one value, as --help gives it: only the line of
# the door file that holds the activity log changes.
example=$(setsid -w "$TAV" --help | sed -n 's/^  tavconfig --answers > a && \(sed .*\) a && tavconfig < a$/\1/p')
[[ -n $example ]] || fail "no script example in --help"
# The README and the manual page give the same example, word for word.
docs="$(dirname "$0")/../../doc"
grep -qF -- "tavconfig --answers > a && $example a && tavconfig < a" "$docs/../README.md" ||
    fail "README.md's script example is not --help's: $example"
sed 's/\\-/-/g; s/\\e/\\/g' "$docs/tavconfig.1" | grep -qF -- "tavconfig --answers > a && $example a" ||
    fail "tavconfig.1's script example is not --help's: $example"
for log_answer in "${!FIXTURE_PROMPTS[@]}"; do
    [[ $(cut -f4 <<< "${FIXTURE_PROMPTS[log_answer]}") == 'Path to Activity log ' ]] && break
done
log_line=$(printf '%s' "${FIXTURE_LAYOUT[TAV.DAT]}" | grep -nx "{$((log_answer + 1))}" | cut -d: -f1)
[[ -n $log_line ]] || fail "the fixture's TAV.DAT has no line of the activity log alone"
(cd second && setsid -w "$TAV" --answers > a && eval "$example a" && run_piped a)
diff <(sed "${log_line}d" first/TAV.DAT) <(sed "${log_line}d" second/TAV.DAT) >/dev/null || fail "other lines of TAV.DAT changed"
[[ "$(sed -n "${log_line}p" second/TAV.DAT)" == $'D:\\LOGS\\TAV.LOG\r' ]] ||
    fail "line $log_line: $(sed -n "${log_line}p" second/TAV.DAT | od -c)"
cmp first/TAV.CFG second/TAV.CFG || fail "TAV.CFG changed"

# --show: labels from the pages, CP437 as UTF-8 glyphs.
(cd first && setsid -w "$TAV" --show > ../show.txt 2> ../show.err) || fail "--show: status $?"
[[ ! -s show.err ]] || fail "--show wrote to stderr: $(cat show.err)"
values=(GAMES.ZIP 'Fun, games' 'C:\FILES' DOCS.ZIP '  two blanks  ' 'C:\FILES\DOCS' '' 'étΘ ☺' ''
    'NO CHANGE' Com1 'C:\BBS' 'C:\BBS\ACTIVITY.LOG' 'C:\BBS' 'The "Kel" BBS' Jo Smith)
expected_show=$(show_lines values)
[[ "$(cat show.txt)" == "$expected_show" ]] || { diff <(echo "$expected_show") show.txt >&2; fail "--show"; }

# Missing files: named as missing, status 0; --answers gives an empty line for
# each prompt.
mkdir empty
(cd empty && setsid -w "$TAV" --show > ../show.txt) || fail "--show without files: status $?"
[[ "$(cat show.txt)" == $'TAV.DAT: missing\nTAV.CFG: missing' ]] || fail "--show without files: $(cat show.txt)"
(cd empty && setsid -w "$TAV" --answers > ../empty.answers) || fail "--answers without files: status $?"
expect_bytes empty.answers "$(pad_lines 0)"
cp first/TAV.DAT empty/
(cd empty && setsid -w "$TAV" --show > ../show.txt) || fail "--show without TAV.CFG: status $?"
[[ "$(tail -n 1 show.txt)" == "TAV.CFG: missing" && "$(wc -l < show.txt)" == $((FIXTURE_PAGE_PROMPTS[0] + 1)) ]] ||
    fail "--show without TAV.CFG: $(cat show.txt)"
[[ -z "$(ls -A empty | grep -v TAV.DAT)" ]] || fail "files made: $(ls -A empty)"

# Hand-edited files: LF line ends, no line end at the end, a short TAV.DAT,
# a line 7 that does not end in its file name, bytes after a Ctrl-Z.
mkdir hand && cd hand
printf 'A.ZIP\nB.ZIP\nC.ZIP\nDesc A\n' > TAV.DAT
printf 'c:\\bbs\\DOOR.SYS\r\nBoard\r\nAnn\r\nLee\x1aJUNK\r\n' > TAV.CFG
setsid -w "$TAV" --show > ../show.txt || fail "--show hand-edited: status $?"
values=(A.ZIP 'Desc A' '' B.ZIP '' '' C.ZIP '' '' '' '' '' '' 'c:\bbs' Board Ann Lee)
expected_show=$(show_lines values)
[[ "$(cat ../show.txt)" == "$expected_show" ]] || { diff <(echo "$expected_show") ../show.txt >&2; fail "--show hand-edited"; }
printf 'A.ZIP\nB.ZIP\nC.ZIP\n\n\n\nD:\\OTHER.ZIP\nD:\\X\\B.ZIP\nC.ZIP' > TAV.DAT
setsid -w "$TAV" --answers > ../hand.answers 2> ../hand.err || fail "--answers hand-edited: status $?"
# The directories are answers 3, 6 and 9, in the order of the prompts.
[[ "$(sed -n '3p;6p;9p' ../hand.answers)" == $'D:\\OTHER.ZIP\nD:\\X\nC.ZIP' ]] || fail "directories: $(sed -n '3p;6p;9p' ../hand.answers)"
# The DOOR.SYS path in lower case is upper-cased when stored again: said on stderr.
grep -q '^tavconfig: line 14 (Path to DOOR.SYS): ' ../hand.err || fail "no note for line 14: $(cat ../hand.err)"
[[ "$(wc -l < ../hand.err)" == 1 ]] || fail "notes: $(cat ../hand.err)"
cd ..

# An unreadable door file ends the run with its name and the reason, status 1,
# nothing on standard output and nothing touched.
mkdir unreadable && cd unreadable
mkdir TAV.DAT
printf 'x\r\n' > TAV.CFG
for option in --show --answers; do
    status=0
    setsid -w "$TAV" "$option" > ../out.txt 2> ../err.txt || status=$?
    [[ $status == 1 ]] || fail "$option on a directory: status $status"
    [[ ! -s ../out.txt ]] || fail "$option on a directory wrote: $(cat ../out.txt)"
    [[ "$(cat ../err.txt)" == "tavconfig: cannot read TAV.DAT: Is a directory" ]] || fail "$option: $(cat ../err.txt)"
done
expect_bytes TAV.CFG 'x\r\n'
cd ..

# A file larger than any door file is not read in: refused as unreadable.
mkdir too-large
truncate -s 2M too-large/TAV.DAT
status=0
(cd too-large && setsid -w "$TAV" --answers > ../out.txt 2> ../err.txt) || status=$?
[[ $status == 1 && ! -s out.txt && "$(cat err.txt)" == "tavconfig: cannot read TAV.DAT: "* ]] ||
    fail "--answers on a 2 MB TAV.DAT: status $status, $(head -c 200 out.txt) $(cat err.txt)"
[[ $(stat -c %s too-large/TAV.DAT) == $((2 << 20)) && $(ls -A too-large) == TAV.DAT ]] ||
    fail "--answers on a 2 MB TAV.DAT changed the directory"

# A pipe under a door name holds no lines and is not opened (no writer would
# ever come): TAV.DAT's answers empty, TAV.CFG's as they are.
mkdir pipe && mkfifo pipe/TAV.DAT && cp first/TAV.CFG pipe/
status=0
(cd pipe && timeout -s KILL 20 setsid -w "$TAV" --answers > ../out.txt 2> ../err.txt) || status=$?
# Each prompt's line of first.answers, empty where TAV.DAT's layout holds it.
for ((i = 1; i <= PROMPTS; i++)); do
    if [[ ${FIXTURE_LAYOUT[TAV.DAT]} == *"{$i}"* ]]; then echo; else sed -n "${i}p" first.answers; fi
done > pipe.answers
[[ $status == 0 && ! -s err.txt ]] || fail "--answers over a pipe: status $status, $(cat err.txt)"
cmp -s out.txt pipe.answers || fail "--answers over a pipe: $(cat out.txt)"
[[ -p pipe/TAV.DAT ]] || fail "--answers over a pipe: the pipe is gone"

# The disk failing under the read-back (strace fails one call on the door
# file's own descriptor): the same end as an unreadable file, with the
# system's reason; never values taken from a file read in part. An
# interrupted read is made again: the same answers as without it.
# option | door file | call | error | its occurrence on that file | the system's reason ("" resumed)
if have_tool strace && strace -qq -o /dev/null -e inject=read:error=EIO:when=9 true 2>/dev/null; then
    mkdir read-faults && cp -p first/TAV.DAT first/TAV.CFG read-faults/
    for row in "--answers|TAV.DAT|read|EIO|1|Input/output error" \
        "--answers|TAV.CFG|read|EIO|2|Input/output error" \
        "--show|TAV.DAT|newfstatat|EACCES|1|Permission denied" \
        "--answers|TAV.CFG|newfstatat|EIO|1|Input/output error" \
        "--show|TAV.CFG|read|EIO|1|Input/output error" \
        "--answers|TAV.DAT|read|EINTR|1|" "--answers|TAV.CFG|read|EINTR|2|"; do
        IFS='|' read -r option name call errno nth reason <<< "$row"
        CASE="$option, $call of $name failed ($errno, occurrence $nth)"
        status=0
        # LeakSanitizer cannot run under ptrace: its check is left to the untraced rows.
        (cd read-faults && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
            strace -qq -o /dev/null -P "$PWD/$name" -e trace="$call" \
            -e inject="$call:error=$errno:when=$nth" "$TAV" "$option" > ../out.txt 2> ../err.txt) || status=$?
        if [[ -n $reason ]]; then
            [[ $status == 1 ]] || fail "[$CASE] status $status"
            [[ ! -s out.txt ]] || fail "[$CASE] wrote: $(cat out.txt)"
            [[ "$(cat err.txt)" == "tavconfig: cannot read $name: $reason" ]] || fail "[$CASE] $(cat err.txt)"
        else
            [[ $status == 0 && ! -s err.txt ]] || fail "[$CASE] status $status: $(cat err.txt)"
            cmp -s out.txt first.answers || fail "[$CASE] other answers: $(cat out.txt)"
        fi
        cmp -s read-faults/TAV.DAT first/TAV.DAT && cmp -s read-faults/TAV.CFG first/TAV.CFG ||
            fail "[$CASE] a door file changed"
        [[ $(ls -A read-faults | wc -l) == 2 ]] || fail "[$CASE] files made: $(ls -A read-faults)"
    done
else
    echo "SKIP: read-back faults (no strace that can inject an error)"
fi

# Output that cannot be written is a failure.
status=0
(cd first && setsid -w "$TAV" --answers > /dev/full 2> ../err.txt) || status=$?
[[ $status == 1 ]] && grep -q 'standard output' err.txt || fail "--answers > /dev/full: status $status, $(cat err.txt)"

# A link under a door name is read only where it would be written: one
# planted by another user in a directory others may write to is refused.
if [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1; then
    chmod 755 "$WORK"
    printf 'root:x:0:0\n' > victim
    for row in "1777|nobody|refused" "755|root|followed"; do
        IFS='|' read -r mode by expected <<< "$row"
        rm -rf door; mkdir door; chmod "$mode" door
        ln -s "$WORK/victim" door/TAV.DAT
        [[ $by == nobody ]] && chown -h nobody door/TAV.DAT
        status=0
        (cd door && setsid -w "$TAV" --show > ../out.txt 2> ../err.txt) || status=$?
        if [[ $expected == refused ]]; then
            [[ $status == 1 ]] || fail "planted link: status $status"
            grep -q '^tavconfig: cannot read TAV.DAT: ' err.txt || fail "planted link: $(cat err.txt)"
            [[ ! -s out.txt ]] || fail "planted link shown: $(cat out.txt)"
        else
            [[ $status == 0 ]] || fail "own link: status $status $(cat err.txt)"
            grep -q '^File name #1: root:x:0:0$' out.txt || fail "own link: $(cat out.txt)"
        fi
    done
fi
echo PASS
