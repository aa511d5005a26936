# The door files on a shared system, run as root with the `nobody` account as
# the door's: the new file keeps what the old one gave the door (its access
# list, its group, its user attributes), a new file is made as the shell would
# make it (umask and the directory's default access list), a FAT file system
# that holds no modes takes the files whole, a directory 4 KB deep works, and
# the door directory swapped under the runs changes nothing outside it.
source "$(dirname "$0")/lib.sh"

if [[ $(id -u) != 0 ]] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: needs root and the nobody account"
    echo PASS
    exit 0
fi
chmod 755 "$WORK"  # the door's account must reach the door directories
NOBODY_GROUP=$(id -gn nobody)
as_nobody() { setpriv --reuid=nobody --regid="$NOBODY_GROUP" --clear-groups -- "$@"; }

for i in $(seq "${#FIXTURE_PROMPTS[@]}"); do printf 'answer-%s\n' "$i"; done > answers
run_in() {  # run_in <dir> [command before the program]
    (cd "$1" && eval "${2:-}" && setsid -w "$TAV" < "$WORK/answers" > "$WORK/out" 2> "$WORK/err")
}
mkdir reference && run_in reference || fail "reference run failed"
no_temporary() {  # no_temporary <dir>...
    local left
    left=$(find "$@" -name '.*.tmp' -printf '%p ')
    [[ -z $left ]] || fail "[$CASE] temporary files left: $left"
}
expect_new_files() {  # expect_new_files <dir>
    cmp -s "$1/TAV.DAT" reference/TAV.DAT || fail "[$CASE] TAV.DAT is not the new file"
    cmp -s "$1/TAV.CFG" reference/TAV.CFG || fail "[$CASE] TAV.CFG is not the new file"
    no_temporary "$1"
}
old_files() {  # old_files <dir>: door files from an earlier run, as the door reads them
    mkdir -p "$1"
    printf 'old\r\n' > "$1/TAV.DAT"; printf 'old\r\n' > "$1/TAV.CFG"
}

if have_tool setfacl getfacl && setfacl -m u:nobody:r answers 2>/dev/null; then
    setfacl -b answers
    # --- An access list that lets the door read TAV.DAT --------------------------
    CASE="access list kept"
    old_files acl; chmod 640 acl/TAV.DAT
    setfacl -m u:nobody:r acl/TAV.DAT
    as_nobody cat acl/TAV.DAT > /dev/null || fail "[$CASE] the door cannot read the old file"
    run_in acl || fail "[$CASE] status $?: $(cat err)"
    expect_new_files acl
    getfacl -c acl/TAV.DAT 2>/dev/null | grep -qx 'user:nobody:r--' \
        || fail "[$CASE] access list lost: $(getfacl -c acl/TAV.DAT 2>/dev/null | tr '\n' ' ')"
    [[ $(stat -c %a acl/TAV.DAT) == 640 ]] || fail "[$CASE] mode $(stat -c %a acl/TAV.DAT)"
    as_nobody cat acl/TAV.DAT | cmp -s - reference/TAV.DAT || fail "[$CASE] the door cannot read the new file"

    # --- A directory's default access list, umask 077 ----------------------------
    CASE="default access list with umask 077"
    mkdir default-acl
    setfacl -d -m u::rwx,g::r-x,o::---,u:nobody:r-- default-acl
    run_in default-acl "umask 077" || fail "[$CASE] status $?: $(cat err)"
    expect_new_files default-acl
    (cd default-acl && umask 077 && : > shell-made)
    for name in TAV.DAT TAV.CFG; do
        [[ "$(getfacl -c "default-acl/$name" 2>/dev/null)" == "$(getfacl -c default-acl/shell-made 2>/dev/null)" ]] \
            || fail "[$CASE] $name: $(getfacl -c "default-acl/$name" | tr '\n' ' ') but a file the shell makes: $(getfacl -c default-acl/shell-made | tr '\n' ' ')"
        [[ $(stat -c %a "default-acl/$name") == $(stat -c %a default-acl/shell-made) ]] \
            || fail "[$CASE] $name mode $(stat -c %a "default-acl/$name"), the shell's $(stat -c %a default-acl/shell-made)"
    done
    as_nobody cat default-acl/TAV.DAT | cmp -s - reference/TAV.DAT || fail "[$CASE] the door cannot read the new file"
else
    echo "SKIP: access lists (no setfacl, or the file system holds none)"
fi

# --- A user attribute ---------------------------------------------------------
if have_tool setfattr getfattr && setfattr -n user.probe -v 1 answers 2>/dev/null; then
    CASE="user attribute kept"
    old_files xattr
    setfattr -n user.door -v kept xattr/TAV.DAT
    run_in xattr || fail "[$CASE] status $?: $(cat err)"
    expect_new_files xattr
    [[ "$(getfattr -n user.door --only-values xattr/TAV.DAT 2>/dev/null)" == kept ]] \
        || fail "[$CASE] attribute lost: $(getfattr -d xattr/TAV.DAT 2>&1)"
else
    echo "SKIP: user attributes (no setfattr, or the file system holds none)"
fi

# --- The group, for a sysop who is a member of it -----------------------------
# The sysop is `nobody` with the door's group `users` as a second group; the
# new file keeps that group instead of taking the sysop's own.
CASE="group kept for a member"
if getent group users >/dev/null; then
    mkdir group && chown nobody:"$NOBODY_GROUP" group
    old_files group; chown nobody:users group/TAV.DAT group/TAV.CFG; chmod 660 group/TAV.DAT group/TAV.CFG
    (cd group && setpriv --reuid=nobody --regid="$NOBODY_GROUP" --groups=users -- \
        setsid -w "$TAV" < "$WORK/answers" > "$WORK/out" 2> "$WORK/err") || fail "[$CASE] status $?: $(cat err)"
    expect_new_files group
    for name in TAV.DAT TAV.CFG; do
        [[ $(stat -c '%U:%G %a' "group/$name") == "nobody:users 660" ]] \
            || fail "[$CASE] $name is $(stat -c '%U:%G %a' "group/$name")"
    done
else
    echo "SKIP: group kept (no group users)"
fi

# --- A FAT file system, which holds no modes or owners --------------------------
CASE="FAT through FUSE"
if have_tool fusefat mkfs.fat && [[ -c /dev/fuse ]] \
    && truncate -s 4M fat.img && mkfs.fat fat.img >/dev/null && mkdir fat \
    && fusefat -o rw+ fat.img fat >/dev/null 2>&1; then
    unmount_fat() { fusermount -u "$WORK/fat" 2>/dev/null || fusermount3 -u "$WORK/fat" 2>/dev/null || true; }
    trap 'unmount_fat; cleanup' EXIT
    run_in fat || fail "[$CASE] first run: status $?: $(cat out err)"
    expect_new_files fat
    printf 'old\r\n' > fat/TAV.DAT
    run_in fat || fail "[$CASE] run over old files: status $?: $(cat out err)"
    expect_new_files fat
    [[ ! -s err ]] || fail "[$CASE] standard error: $(cat err)"
    unmount_fat
    trap cleanup EXIT
else
    echo "SKIP: FAT through FUSE (no /dev/fuse, fusefat or mkfs.fat here, or the mount failed)"
fi

# --- A directory 4 KB deep ----------------------------------------------------
CASE="a directory 4 KB deep"
level=$(head -c 200 /dev/zero | tr '\0' d)
deep=$(
    cd "$WORK"
    while (( ${#PWD} < 4200 )); do mkdir "$level" && cd "$level" || exit 1; done
    old_files .
    setsid -w "$TAV" < "$WORK/answers" > "$WORK/out" 2> "$WORK/err" || exit 2
    cmp -s TAV.DAT "$WORK/reference/TAV.DAT" && cmp -s TAV.CFG "$WORK/reference/TAV.CFG" || exit 3
    [[ -z $(find . -maxdepth 1 -name '.*.tmp') ]] || exit 4
    echo "${#PWD}"
) || fail "[$CASE] step $? failed: $(cat out err 2>/dev/null | tail -n 3)"
(( deep >= 4200 )) || fail "[$CASE] only $deep bytes deep"

# --- The door directory swapped between lines -----------------------------------
# Someone who may write to the door directory's parent swaps it, again and
# again, with a directory of their own whose TAV.DAT is their link to a file of
# root's. Each open is slowed (strace) so that swaps fall between the lines.
CASE="door directory swapped during the runs"
if have_tool strace && strace -qq -o /dev/null -e trace=openat -e inject=openat:delay_exit=1 true 2>/dev/null; then
    mkdir -p swap/door swap/theirs victims
    printf 'root:x:0:0\n' > victims/passwd
    old_files swap/door
    chown nobody swap/theirs
    as_nobody ln -s "$WORK/victims/passwd" swap/theirs/TAV.DAT
    : > swap/going
    ( while [[ -e swap/going ]]; do
          mv swap/door swap/between 2>/dev/null; mv swap/theirs swap/door 2>/dev/null
          mv swap/between swap/theirs 2>/dev/null
      done ) &
    swapper=$!
    for run in $(seq 12); do
        (cd swap/door 2>/dev/null && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
            strace -qq -f -o /dev/null -e trace=openat -e inject=openat:delay_exit=3000 \
            "$TAV" < "$WORK/answers" > /dev/null 2>&1) || true
    done
    rm swap/going; wait "$swapper"
    [[ -d swap/door && -d swap/theirs ]] || mv swap/between "$([[ -d swap/door ]] && echo swap/theirs || echo swap/door)"
    expect_bytes victims/passwd 'root:x:0:0\n'
    for dir in swap/door swap/theirs; do
        if [[ -L $dir/TAV.DAT ]]; then
            [[ $(readlink "$dir/TAV.DAT") == "$WORK/victims/passwd" ]] || fail "[$CASE] the link in $dir changed"
            [[ ! -e $dir/TAV.CFG ]] || fail "[$CASE] TAV.CFG written beside the refused link in $dir"
        else
            for name in TAV.DAT TAV.CFG; do
                cmp -s "$dir/$name" reference/$name || [[ "$(hexof "$dir/$name")" == "6f 6c 64 0d 0a" ]] \
                    || fail "[$CASE] $dir/$name is neither the old file nor a new one: $(od -c "$dir/$name" | head -3)"
            done
        fi
    done
    no_temporary swap
else
    echo "SKIP: door directory swapped (no strace that can delay a call)"
fi
echo PASS
