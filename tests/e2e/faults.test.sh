# Every failure that can be made on the real file system, run against the real
# binary: the located report of the right error as the last output, status 1,
# each door file either complete or exactly as it was before the run (absent
# when there was none), no temporary file left beside it, and, at a terminal,
# no door descriptor left open at "Hit any key" and the terminal settings
# given back.
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
source "$HERE/faults-lib.sh"

# Faults made in the door directory before the run.
# name | made by (run in the door directory) | message | TAV.DAT | TAV.CFG | standard error
# where a door file is "fault" (left exactly as made), "absent" or "full".
CASES=(
    "dat-directory|mkdir TAV.DAT|Path/File access error|fault|absent|tavconfig: cannot open TAV.DAT in {dir}: Is a directory"
    "cfg-directory|mkdir TAV.CFG|Path/File access error|full|fault|tavconfig: cannot open TAV.CFG in {dir}: Is a directory"
    "dat-full-device|ln -s /dev/full TAV.DAT|Disk full|fault|absent|tavconfig: cannot write TAV.DAT in {dir}: the disk is full"
    "cfg-full-device|ln -s /dev/full TAV.CFG|Disk full|full|fault|tavconfig: cannot write TAV.CFG in {dir}: the disk is full"
    "dat-read-only|printf 'old\r\n' > TAV.DAT; chmod 444 TAV.DAT|Path/File access error|fault|absent|tavconfig: cannot open TAV.DAT in {dir} for writing: the file is read-only"
    "cfg-read-only|printf 'old\r\n' > TAV.CFG; chmod 444 TAV.CFG|Path/File access error|full|fault|tavconfig: cannot open TAV.CFG in {dir} for writing: the file is read-only"
    "dat-link-loop|ln -s TAV.DAT TAV.DAT|Device I/O error|fault|absent|tavconfig: cannot follow the link TAV.DAT in {dir}: Too many levels of symbolic links"
    "dat-link-into-missing-directory|ln -s $WORK/missing/TAV.DAT TAV.DAT|Path not found|fault|absent|tavconfig: cannot follow the link TAV.DAT in {dir}: No such file or directory"
    "dat-link-through-a-file|: > ../plain-file; ln -s $WORK/plain-file/TAV.DAT TAV.DAT|Path not found|fault|absent|tavconfig: cannot follow the link TAV.DAT in {dir}: Not a directory"
    "dat-pipe-without-reader|mkfifo TAV.DAT|Device unavailable|fault|absent|tavconfig: cannot open TAV.DAT in {dir}: No such device or address"
)

# Checks both door files after a table case; <full dat> and <full cfg> are
# what a complete file holds for the answers given.
check_table_case() {  # check_table_case <dir> <dat> <cfg> <snapshot> <full dat> <full cfg>
    local name want snapshot=$4
    for name in TAV.DAT TAV.CFG; do
        if [[ $name == TAV.DAT ]]; then want=$2; else want=$3; fi
        case $want in
            full) [[ $name == TAV.DAT ]] && want=$5 || want=$6
                  expect_door_file "$1/$name" "$want" ;;
            *) expect_door_file "$1/$name" "$want" "$snapshot" ;;
        esac
    done
}

for row in "${CASES[@]}"; do
    IFS='|' read -r name made message dat cfg ERR_LINE <<< "$row"
    faulty=TAV.DAT; [[ $dat == fault ]] || faulty=TAV.CFG

    CASE="$name, answers piped"
    dir=$(new_door_dir "$name")
    (cd "$dir" && eval "$made")
    snapshot=$(describe "$dir/$faulty")
    run_headless "$dir" "$WORK/answers"
    expect_report "$message"
    expect_err "$dir"
    check_table_case "$dir" "$dat" "$cfg" "$snapshot" "$FULL_DAT" "$FULL_CFG"
    expect_no_temporary "$dir" "$WORK"

    CASE="$name, at a terminal"
    dir=$(new_door_dir "$name-tty")
    (cd "$dir" && eval "$made")
    snapshot=$(describe "$dir/$faulty")
    start_at_terminal "$dir"
    answer_page1_empty
    [[ $dat == full ]] && answer_later_pages_empty
    expect_report_at_terminal "$message" "$dir"
    check_table_case "$dir" "$dat" "$cfg" "$snapshot" "$EMPTY_DAT" "$EMPTY_CFG"
    expect_no_temporary "$dir" "$WORK"
done
ERR_LINE=""

# --- The current directory removed under the program -------------------------
# The directory goes between the last answer of page 1 and the first write.
CASE="current directory removed, answers piped"
dir=$(new_door_dir cwd-removed)
rm -f "$WORK/answers.fifo"; mkfifo "$WORK/answers.fifo"
(run_headless "$dir" "$WORK/answers.fifo"; echo "$STATUS" > "$WORK/headless-status") &
exec 3> "$WORK/answers.fifo"
printf '%s\n' "${ANSWERS[@]:0:PAGE1_ANSWERS-1}" >&3
wait_for 10 "grep -qF 'Path to Activity log ?' '$WORK/out'"
rmdir "$dir"
printf '%s\n' "${ANSWERS[@]:PAGE1_ANSWERS-1}" >&3
exec 3>&-
wait
STATUS=$(cat "$WORK/headless-status")
expect_report "Device unavailable"
ERR_LINE="tavconfig: cannot open the current directory: No such file or directory"
expect_err "$dir"
ERR_LINE=""
[[ ! -e "$dir" ]] || case_fail "the removed directory came back: $(ls -A "$dir")"

CASE="current directory removed, at a terminal"
dir=$(new_door_dir cwd-removed-tty)
start_at_terminal "$dir"
for _ in $(seq $((PAGE1_ANSWERS - 1))); do keys Enter; done
wait_text "Path to Activity log ?"
rmdir "$dir"
keys Enter
expect_report_at_terminal "Device unavailable" "$dir"
[[ ! -e "$dir" ]] || case_fail "the removed directory came back: $(ls -A "$dir")"

# --- A descriptor limit -------------------------------------------------------
# The smallest limit at which the program starts but cannot open a door file
# depends on what it holds open at start; look for it.
CASE="descriptor limit, answers piped"
limit=""
tried=""
for n in $(seq 3 16); do
    dir=$(new_door_dir "fd-limit-$n")
    run_headless "$dir" "$WORK/answers" "ulimit -n $n"
    tried+=" $n:$STATUS"
    if grep -qF 'Too many files in module' "$WORK/out"; then limit=$n; break; fi
done
[[ -n $limit ]] || fail "[$CASE] no limit from 3 to 16 gave \"Too many files\" (limit:status$tried)"
expect_report "Too many files"
ERR_LINE="tavconfig: cannot * TAV.DAT in {dir}: Too many open files"
expect_err "$dir"
ERR_LINE=""
expect_door_file "$dir/TAV.DAT" absent
expect_door_file "$dir/TAV.CFG" absent

# At a terminal the program also holds the terminal open.
CASE="descriptor limit $((limit + 1)), at a terminal"
dir=$(new_door_dir fd-limit-tty)
start_at_terminal "$dir" "ulimit -n $((limit + 1));"
answer_page1_empty
expect_report_at_terminal "Too many files" "$dir"
expect_door_file "$dir/TAV.DAT" absent
expect_door_file "$dir/TAV.CFG" absent

# --- A file size limit (the program ignores SIGXFSZ: writes past it fail) -----
# Page 1 answers whose seventh TAV.DAT line ends at byte 1024 + <shift>: with a
# limit of 1024 bytes a shift of 0 makes the eighth line's write refused
# outright (EFBIG, nothing stored); a shift of -2 lets the eighth line store
# its first two bytes only. Either way the door file is the old one, or none.
repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }
long_answers() {  # long_answers <length of the first path>
    printf '%s\n' a "$(repeat d 250)" "c:\\$(repeat g "$1")" b "$(repeat e 250)" 'c:\files' \
        c "$(repeat f 250)" 'c:\files' 50 2 'c:\bbs' 'c:\log' "${FIXTURE_ANSWERS[@]:PAGE1_ANSWERS}"
}
printf 'GOOD.ZIP\r\nOLD\r\n' > "$WORK/good-dat"
# A coverage build (.ci/coverage.sh) writes its profile last, once SIGXFSZ has
# its default action again: past the limit that write would end the run.
if [[ -n ${TAV_COVERAGE_ROWS:-} ]]; then
    echo "SKIP: file size limit (a coverage build's own profile writing meets it)"
else
    # path length | where the limit is met | the TAV.DAT before the run
    for row in "252|line end|absent" "250|line middle|absent" "252|line end|good" "250|line middle|good"; do
        IFS='|' read -r path_length where before <<< "$row"
        CASE="file size limit at a $where, TAV.DAT $before before"
        long_answers "$path_length" > "$WORK/long-answers"
        dir=$(new_door_dir "fsize-reference-$path_length")
        run_headless "$dir" "$WORK/long-answers"
        [[ $STATUS == 0 ]] || case_fail "reference run without a limit: status $STATUS"
        (( $(head -n 7 "$dir/TAV.DAT" | wc -c) == 1024 + path_length - 252 )) \
            || case_fail "seventh line ends at $(head -n 7 "$dir/TAV.DAT" | wc -c), the case needs another layout"
        dir=$(new_door_dir "fsize-$path_length-$before")
        [[ $before == good ]] && cp -p "$WORK/good-dat" "$dir/TAV.DAT"
        snapshot=$(describe "$dir/TAV.DAT")
        run_headless "$dir" "$WORK/long-answers" "ulimit -f 1"
        expect_report "Disk full"
        ERR_LINE="tavconfig: cannot write TAV.DAT in {dir}: *"
        expect_err "$dir"
        ERR_LINE=""
        expect_door_file "$dir/TAV.DAT" fault "$snapshot"
        expect_door_file "$dir/TAV.CFG" absent
        expect_no_temporary "$dir"
    done
fi

# --- A full file system: a small tmpfs, filled up -----------------------------
# A good TAV.DAT (and TAV.CFG) from an earlier run, then every free block taken:
# the new lines do not fit, and both files stay byte for byte as they were.
CASE="full file system"
if unshare -m true 2>/dev/null && unshare -m sh -c "mount -t tmpfs -o size=16k tmpfs '$WORK'" 2>/dev/null; then
    long_answers 250 > "$WORK/long-answers"
    dir=$(new_door_dir full-fs)
    unshare -m --propagation private sh -c "
        mount -t tmpfs -o size=16k tmpfs '$dir' && cd '$dir' || exit 99
        setsid -w '$TAV' < '$WORK/answers' > /dev/null 2>&1 || exit 98
        cp -p TAV.DAT '$WORK/full-fs-dat'; cp -p TAV.CFG '$WORK/full-fs-cfg'
        dd if=/dev/zero of=filler bs=1k 2>/dev/null; sync
        setsid -w '$TAV' < '$WORK/long-answers' > '$WORK/out' 2> '$WORK/err'
        echo \$? > '$WORK/full-status'
        rm filler
        cmp -s TAV.DAT '$WORK/full-fs-dat' && cmp -s TAV.CFG '$WORK/full-fs-cfg' && echo same > '$WORK/full-same'
        ls -A > '$WORK/full-ls'" || case_fail "could not make the full file system (status $?)"
    STATUS=$(cat "$WORK/full-status")
    expect_report "Disk full"
    ERR_LINE="tavconfig: cannot * TAV.* in {dir}: *"
    expect_err "$dir"
    ERR_LINE=""
    [[ -s "$WORK/full-same" ]] || case_fail "the door files changed on the full file system"
    [[ "$(tr '\n' ' ' < "$WORK/full-ls")" == "TAV.CFG TAV.DAT " ]] \
        || case_fail "left on the full file system: $(tr '\n' ' ' < "$WORK/full-ls")"
    expect_door_file "$WORK/full-fs-dat" "$FULL_DAT"
else
    echo "SKIP: full file system (no tmpfs can be mounted here)"
fi

# --- A read-only file system (a private mount namespace) ----------------------
# name | made by, on the still writable file system | message | TAV.DAT | TAV.CFG
RO_CASES=(
    "ro-fs-empty|true|Permission denied|absent|absent|tavconfig: cannot make a new file beside TAV.DAT in {dir}: Read-only file system"
    "ro-fs-existing-dat|printf 'old\r\n' > TAV.DAT|Permission denied|fault|absent|tavconfig: cannot open TAV.DAT in {dir} for writing: Read-only file system"
    "ro-fs-dat-elsewhere|ln -s $WORK/dat-elsewhere TAV.DAT|Permission denied|elsewhere|absent|tavconfig: cannot make a new file beside TAV.CFG in {dir}: Read-only file system"
)
if unshare -m true 2>/dev/null && unshare -m sh -c "mount -t tmpfs tmpfs '$WORK'" 2>/dev/null; then
    for row in "${RO_CASES[@]}"; do
        IFS='|' read -r name made message dat cfg ERR_LINE <<< "$row"
        CASE="$name, answers piped"
        dir=$(new_door_dir "$name")
        rm -f "$WORK/dat-elsewhere" "$WORK/inside"
        # Inside the namespace: make the fault, remount read-only, run, and
        # describe what is left before the mount goes away with the namespace.
        unshare -m --propagation private sh -c "
            mount -t tmpfs tmpfs '$dir' && cd '$dir' && $made && mount -o remount,ro '$dir' || exit 99
            setsid -w '$TAV' < '$WORK/answers' > '$WORK/out' 2> '$WORK/err'
            echo \$? > '$WORK/ro-status'
            for f in TAV.DAT TAV.CFG; do
                if [ -L \$f ]; then echo \"\$f link\"; elif [ -e \$f ]; then echo \"\$f \$(od -An -tx1 -v \$f | tr -s ' \n' ' ')\"; else echo \"\$f absent\"; fi
            done > '$WORK/inside'" || case_fail "could not make the read-only file system"
        STATUS=$(cat "$WORK/ro-status")
        expect_report "$message"
        expect_err "$dir"
        case $dat in
            absent) want="TAV.DAT absent" ;;
            fault) want="TAV.DAT $(printf 'old\r\n' | od -An -tx1 -v | tr -s ' \n' ' ')" ;;
            elsewhere) want="TAV.DAT link"
                       CASE="$name, the data file through the link"
                       expect_door_file "$WORK/dat-elsewhere" "$FULL_DAT" ;;
        esac
        [[ "$(sed -n 1p "$WORK/inside")" == "$want" ]] || case_fail "left [$(sed -n 1p "$WORK/inside")], expected [$want]"
        [[ "$(sed -n 2p "$WORK/inside")" == "TAV.CFG absent" ]] || case_fail "left [$(sed -n 2p "$WORK/inside")]"
        expect_no_temporary "$WORK"
    done
    ERR_LINE=""
else
    echo "SKIP: read-only file system (no private mount namespace here)"
fi

# --- Interrupted calls ----------------------------------------------------------
# A signal that interrupts a file step (EINTR, made here on every second call of
# each kind) is no failure: the call is made again, and the run ends as any.
# Only for the program linked statically: a dynamic one's loader (and a
# sanitizer's start-up) make the same calls and do not resume them.
if ldd "$TAV" >/dev/null 2>&1; then
    echo "SKIP: interrupted calls (the program is linked dynamically)"
elif have_tool strace && strace -qq -o /dev/null -e trace=fsync -e inject=fsync:error=EINTR:when=2+2 true 2>/dev/null; then
    for call in openat fsync ftruncate newfstatat renameat fchmod; do
        CASE="$call interrupted"
        dir=$(new_door_dir "eintr-$call")
        printf 'old\r\n' > "$dir/TAV.DAT"
        (cd "$dir" && strace -qq -f -o /dev/null -e trace="$call" -e inject="$call":error=EINTR:when=2+2 \
            "$TAV" < "$WORK/answers" > "$WORK/out" 2> "$WORK/err") || case_fail "status $?: $(tail -n 2 "$WORK/out")"
        expect_door_file "$dir/TAV.DAT" "$FULL_DAT"
        expect_door_file "$dir/TAV.CFG" "$FULL_CFG"
        expect_no_temporary "$dir"
    done
else
    echo "SKIP: interrupted calls (no strace that can inject an error)"
fi

# --- Standard input running out -----------------------------------------------
# answers given | TAV.DAT | TAV.CFG
# A stop on page 2 leaves the new TAV.DAT and the old TAV.CFG.
for row in "2|absent|absent" "$((PAGE1_ANSWERS + 2))|full|absent" "$((PAGE1_ANSWERS + 2))|full|old"; do
    IFS='|' read -r given dat cfg <<< "$row"
    CASE="input ends after $given answers, TAV.CFG $cfg before"
    dir=$(new_door_dir "input-ends-$given-$cfg")
    if [[ $cfg == old ]]; then printf 'OLD CFG\r\n' > "$dir/TAV.CFG"; cfg='OLD CFG\r\n'; fi
    head -n "$given" "$WORK/answers" > "$WORK/few-answers"
    run_headless "$dir" "$WORK/few-answers"
    expect_report "Input past end of file"
    expect_err "$dir"
    [[ $dat == full ]] && dat=$FULL_DAT
    expect_door_file "$dir/TAV.DAT" "$dat"
    expect_door_file "$dir/TAV.CFG" "$cfg"
    expect_no_temporary "$dir"
done
echo PASS
