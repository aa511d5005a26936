# The sweep's own reading of the rules (sourced by sweep-row.sh): what a
# failed call was doing, and what the run must then do. Written from the
# README, doc/FAULTS.md and the failure rules of the door files, not from
# the program's tables.

# The fixture's answers, the third directory given with a backslash at its
# end, and the door files they make.
# shellcheck source=tests/support/fixture.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/fixture.sh"
ANSWERS=("${FIXTURE_ANSWERS[@]}")
ANSWERS[8]='c:\files\'
FULL_DAT=$(fixture_file "${ANSWERS[@]}" TAV.DAT)
FULL_CFG=$(fixture_file "${ANSWERS[@]}" TAV.CFG)
# Good files of an earlier run, shorter than the new ones.
OLD_DAT='OLD.ZIP\r\n\r\n\r\nOld one\r\n\r\n\r\nC:\\OLD.ZIP\r\n\\\r\n\\\r\n10\r\nCom2\r\n\\USERINFO.DAT\r\n\r\n'
OLD_CFG='\\DOOR.SYS\r\nOld BBS\r\nAl\r\nOld\r\n'

# The door files of an earlier run in <dir>, as <old> says: none (no), the
# sysop's own (yes), or the door account's with an access list for it and a
# user attribute (owned), which the new files must take over one call at a time.
old_door_files() {  # old_door_files <dir> no|yes|owned
    [[ $2 == no ]] && return 0
    printf '%b' "$OLD_DAT" > "$1/TAV.DAT"
    printf '%b' "$OLD_CFG" > "$1/TAV.CFG"
    chmod 640 "$1/TAV.DAT" "$1/TAV.CFG"
    [[ $2 == owned ]] || return 0
    chown nobody:"$(id -gn nobody)" "$1/TAV.DAT" "$1/TAV.CFG"
    setfacl -m u:nobody:rw "$1/TAV.DAT" "$1/TAV.CFG"
    setfattr -n user.door -v tav "$1/TAV.DAT"
    setfattr -n user.door -v tav "$1/TAV.CFG"
}
# Whether door files of another account can be laid here: root, the nobody
# account, and a file system that keeps access lists and user attributes.
can_own_door_files() {  # can_own_door_files <scratch dir>
    [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1 && have_tool setfacl setfattr getfacl getfattr ||
        return 1
    local probe
    probe=$(mktemp -d "$1/probe.XXXXXX")
    old_door_files "$probe" owned 2>/dev/null
    local kept=$?
    rm -rf "$probe"
    return $kept
}

declare -A MESSAGE=(
    [53]="File not found" [57]="Device I/O error" [61]="Disk full" [62]="Input past end of file"
    [63]="Bad record number" [67]="Too many files" [68]="Device unavailable"
    [70]="Permission denied" [75]="Path/File access error" [76]="Path not found"
)

# The errors each call can really give (ENOSYS: a call a sandbox refuses).
declare -A ERRNOS=(
    [openat]="EACCES EPERM ENOENT EMFILE ENFILE ENOSPC EDQUOT EROFS EIO EINTR EAGAIN ENOSYS"
    [newfstatat]="EACCES EIO ENOENT EOVERFLOW ENOMEM ENOSYS"
    [getcwd]="ENOENT EACCES ERANGE ENOMEM ENOSYS"
    [lseek]="EINVAL EOVERFLOW ENOSYS"
    [read]="EIO EINTR EAGAIN ENOSYS"
    [write]="EIO ENOSPC EDQUOT EFBIG EINTR EAGAIN EPIPE ENOSYS"
    [ftruncate]="EIO EPERM EFBIG EINTR EROFS ENOSYS"
    [close]="EIO EINTR ENOSPC EDQUOT ENOSYS"
    [fsync]="EIO ENOSPC EDQUOT EROFS EINTR ENOSYS"
    [rename]="EACCES EPERM EROFS EXDEV ENOSPC EDQUOT EIO EBUSY ENOENT EMLINK ENOSYS"
    [renameat]="EACCES EPERM EROFS EXDEV ENOSPC EDQUOT EIO EBUSY ENOENT EMLINK ENOSYS"
    [renameat2]="EACCES EPERM EROFS EXDEV ENOSPC EDQUOT EIO EBUSY ENOENT EMLINK ENOSYS"
    [fgetxattr]="EIO EOPNOTSUPP EACCES ENOSYS" [flistxattr]="EIO EOPNOTSUPP EACCES ENOSYS"
    [fsetxattr]="EIO EOPNOTSUPP EPERM EACCES ENOSPC EDQUOT EROFS ENOSYS"
    [fremovexattr]="EIO EOPNOTSUPP EPERM EACCES EROFS ENOSYS"
    [fchmod]="EPERM EROFS EIO ENOSYS"
    [fchown]="EPERM EROFS EIO ENOSYS"
    [unlink]="EACCES EPERM EROFS EBUSY EIO ENOSYS"
    [fcntl]="EBADF EINVAL EMFILE ENOSYS"
    [poll]="EINTR ENOMEM ENOSYS"
    [ioctl]="EIO ENOTTY EINTR ENOSYS"
    [pipe2]="EMFILE ENFILE ENOSYS"
    [rt_sigaction]="EINVAL ENOSYS"
    [rt_sigprocmask]="EINVAL ENOSYS"
    [rt_sigpending]="EFAULT ENOSYS"
    [brk]="ENOMEM"
    [mmap]="ENOMEM EAGAIN"
    [munmap]="EINVAL"
    [mprotect]="ENOMEM EACCES"
    [readlink]="ENOENT EACCES"
    [getrandom]="ENOSYS EAGAIN EINTR"
    [set_robust_list]="ENOSYS"
    [rseq]="ENOSYS EINVAL"
    [prlimit64]="EPERM ENOSYS"
    [clock_nanosleep]="EINTR"
    [nanosleep]="EINTR"
    [kill]="EPERM"
    [getpid]="" [geteuid]="" [getuid]="" [umask]="" [exit_group]="" [execve]=""
    [arch_prctl]="" [set_tid_address]="" [sched_getaffinity]="EINVAL"
)

# Where a role meets errors of its own: a terminal or a pipe is no disk.
declare -A ROLE_ERRNOS=(
    [tty-write]="EIO EINTR EAGAIN" [tty-read]="EIO EINTR EAGAIN"
    [stdout-write]="EIO EINTR EAGAIN EPIPE ENOSPC" [stdin-read]="EIO EINTR EAGAIN"
    # A descriptor's status is no search by name: no ENOENT.
    [identity]="EACCES EIO EOVERFLOW ENOMEM ENOSYS" [regular]="EACCES EIO EOVERFLOW ENOMEM ENOSYS"
    [length]="EACCES EIO EOVERFLOW ENOMEM ENOSYS" [perm-query]="EACCES EIO EOVERFLOW ENOMEM ENOSYS"
    [door-flags]="EBADF EINVAL ENOSYS"
    [inspect-dir]="EACCES EIO EOVERFLOW ENOMEM ENOSYS"
    [created-query]="EACCES EIO EOVERFLOW ENOMEM ENOSYS" [door-query]="EACCES EIO EOVERFLOW ENOMEM ENOSYS"
)

# What the failed call was doing: reads the trace up to line <n> (the failed
# call) and names its role. Descriptors, the door directory's among them, are
# followed from their opening; a name relative to one is taken with it.
role_of() {  # role_of <trace> <line> <door dir>
    awk -v stop="$2" -v door="$3" '
    function quoted(s, nth,   i, rest) {
        rest = s
        for (i = 1; i <= nth; ++i) {
            if (!match(rest, /"[^"]*"/)) return ""
            if (i == nth) return substr(rest, RSTART + 1, RLENGTH - 2)
            rest = substr(rest, RSTART + RLENGTH)
        }
    }
    function args(s,   a) { a = s; sub(/^[^(]*\(/, "", a); return a }
    function field(s, n,   parts) { split(args(s), parts, /[,)] */); return parts[n] }
    function result(s,   r) { r = s; sub(/.*\) += /, "", r); sub(/ .*/, "", r); return r }
    # The path a directory descriptor (or AT_FDCWD) and a name give.
    function under(dirArg, name,   base) {
        base = dirArg == "AT_FDCWD" ? cwd : ((dirArg + 0) in fdpath ? fdpath[dirArg + 0] : "?")
        if (name == "" || name == ".") return base
        if (name ~ /^\//) return name
        return base "/" name
    }
    BEGIN { cwd = door }
    {
        line = $0; sub(/^[0-9]+ +/, "", line)
        call = line; sub(/\(.*/, "", call)
        first = field(line, 1)
        path = ""; fd = -1
        if (call == "openat" || call == "newfstatat" && first !~ /^[0-9]+$/ || call == "unlink" || call == "readlink")
            path = under(first, quoted(line, 1))
        else if (call == "newfstatat" && quoted(line, 1) != "") path = under(first, quoted(line, 1))
        else if (call == "renameat" || call == "renameat2") path = under(first, quoted(line, 1))
        else if (call == "rename") path = quoted(line, 1)
        else if (first ~ /^[0-9]+$/) { fd = first + 0; if (fd in fdpath) path = fdpath[fd] }
        base = path; sub(/.*\//, "", base)
        isTmp = base ~ /^\.TAV\.(DAT|CFG)\..*\.tmp$/
        isDoor = path == door "/TAV.DAT" || path == door "/TAV.CFG"
        role = "other:" call
        # Our first call (main looks at the standard descriptors); before it
        # the C library is starting up.
        if (call == "fcntl" && first == "0") started = 1
        if (!started) role = "startup"
        else if (call == "getcwd") role = "cwd"
        else if (call == "poll") role = "poll"
        else if (call ~ /^rename/) role = "rename"
        else if (call == "unlink") role = isTmp ? "remove" : "other:unlink"
        else if (call == "openat") {
            if (path == "/dev/tty") role = "tty-open"
            else if (isTmp && line ~ /O_CREAT/) { role = "create"; phase = "create" }
            else if (isTmp && phase == "create") { role = "reopen"; mode = "output"; phase = "line"; fstats = 0 }
            else if (isTmp) { role = "open-append"; mode = "append"; phase = "line"; fstats = 0 }
            else if (path == door) role = renames ? "dir-open-sync" : "dir-open"
            else if (isDoor) role = "open-door"
        } else if (call == "newfstatat" && fd < 0) {
            if (isDoor) role = line ~ /AT_SYMLINK_NOFOLLOW/ ? "name" : "name-stat"
            else if (path == door) role = "inspect-dir"
            else if (isTmp) role = "new-query"
        } else if (fd >= 0 && isTmp) {
            if (call == "newfstatat" && fd == lineFd && phase == "line") {
                ++fstats
                role = fstats <= 1 ? "identity" : fstats == 2 ? "regular" : "length"
            } else if (call == "newfstatat") role = phase == "create" ? "created-query" : "perm-query"
            else if (call == "ftruncate") role = "truncate"
            else if (call == "write") role = "write"
            else if (call == "read") role = "read-tail"
            else if (call == "lseek") role = "seek"
            else if (call == "close" && fd == lineFd) { role = "close"; phase = "closed" }
            else if (call == "close") role = "close-new"
            else if (call == "fchmod") role = "perm"
            else if (call == "fchown") role = "owner"
            else if (call ~ /xattr$/) role = "attr-set"
            else if (call == "fsync") role = "sync"
        } else if (fd >= 0 && isDoor) {
            role = call == "fcntl" ? "door-flags" : call == "close" ? "door-close" : \
                   call == "newfstatat" ? "door-query" : call ~ /xattr$/ ? "attr-query" : "other:" call
        } else if (fd >= 0 && path == door) {
            role = call == "fsync" ? "dir-sync" : call == "close" ? "dir-close" : \
                   call == "fcntl" ? "dir-dup" : call == "newfstatat" ? "inspect-dir" : "other:" call
        } else if (fd >= 0 && path == "/dev/tty") {
            role = "tty-" call
            if (call == "write" && renames >= 2) role = "tty-write-after"
            if (call == "ioctl" && renames >= 2) role = line ~ /TCSETS/ ? "tty-restore" : "tty-late-ioctl"
            if (call == "ioctl" && role == "tty-ioctl") { req = field(line, 2); gsub(/ /, "_", req); role = "tty-" req
                if (req == "TCGETS" && ++ttyQueries > 1) role = "tty-TCGETS-again" }
        } else if (fd >= 0 && path == "pipe") role = "wake"
        else if (fd == 0 && call == "read") role = "stdin-read"
        else if ((fd == 1 || fd == 2) && call == "write") role = "stdout-write"
        else if (fd >= 0 && fd <= 2) role = "std" fd "-" call
        if (role ~ /^(identity|regular|length|truncate|write|read-tail|seek|close)$/) role = role "/" mode
        if (NR == stop) { print role; exit }
        # Descriptors the call made.
        r = result(line)
        if (call ~ /^rename/ && r == "0") ++renames
        if (call == "openat" && r ~ /^[0-9]+$/) {
            fdpath[r + 0] = path
            if (role ~ /^(reopen|open-append)$/) lineFd = r + 0
        }
        if (call == "fcntl" && line ~ /F_DUPFD/ && r ~ /^[0-9]+$/ && fd in fdpath) fdpath[r + 0] = fdpath[fd]
        if (call == "pipe2" && match(line, /\[[0-9]+, [0-9]+\]/)) {
            split(substr(line, RSTART + 1, RLENGTH - 2), p, ", ")
            fdpath[p[1] + 0] = "pipe"; fdpath[p[2] + 0] = "pipe"
        }
        if (call == "close" && fd >= 0) delete fdpath[fd]
    }' "$1"
}

# The kind of refusal an error number is. A call that cannot do what it was
# asked (EINVAL, EOVERFLOW, ESPIPE) refuses it; what is not named otherwise is
# a failure of the disk itself (doc/FAULTS.md: a link loop at opening is
# "Device I/O error").
kind_of() {
    case $1 in
        EINVAL | EOVERFLOW | ESPIPE) echo refused ;;
        ENOENT) echo notfound ;; ENOTDIR) echo pathnotfound ;; EACCES | EPERM) echo access ;;
        EROFS) echo protected ;; ENOSPC | EDQUOT | EFBIG) echo nospace ;;
        EMFILE | ENFILE) echo nohandle ;; EINTR) echo interrupted ;; EAGAIN | EBUSY) echo locked ;;
        *) echo disk ;;
    esac
}

# What the run must do: "ok" (it ends well, both files new), "hangup" (the
# terminal is gone: status 129) or the error number of the report.
expected() {  # expected <role> <call> <errno> <mode>
    local role=$1 errno=$3 kind
    kind=$(kind_of "$errno")
    # The step's numbers: named kinds first, then the disk-level ones.
    pick() {  # pick <kind=number>... ; "other=" for any other kind
        local entry other=""
        for entry in "$@"; do
            [[ ${entry%%=*} == "$kind" ]] && { echo "${entry#*=}"; return; }
            [[ ${entry%%=*} == other ]] && other=${entry#*=}
        done
        case $kind in
            interrupted) echo ok ;;  # resumed, as for every slow call
            protected) echo 70 ;; locked) echo 70 ;;
            disk) echo 57 ;;
            *) echo "${other:-57}" ;;
        esac
    }
    case $role in
        unreached) echo ok ;;
        # The current directory cannot be read; ERANGE asks for a longer buffer.
        cwd) [[ $errno == ERANGE ]] && echo ok || echo 68 ;;
        # Looking at the name before opening for output; none there is no fault.
        name | name-stat) pick notfound=ok access=75 other=67 ;;
        # Opening the old file to see that it may be written: one gone is one to create.
        door-flags | door-query) pick access=75 other=67 ;;
        # The door directory, opened once for every step; taking a second
        # handle on it is what an open would need.
        # The current directory that cannot be opened cannot be read.
        dir-open) [[ $kind == interrupted ]] && echo ok || echo 68 ;;
        dir-dup) pick nohandle=67 other=67 ;;
        new-query) pick access=75 nospace=61 other=57 ;;
        created-query) pick nospace=67 access=75 other=67 ;;
        # A file system that keeps no extended attributes has none to carry over.
        # A mode, an owner or an access list the file system cannot hold is
        # carried on past, the new file is then as a new one; a disk that fails is not.
        attr-query | attr-set | perm | owner) case $errno in
                EOPNOTSUPP | ENOSYS | EPERM) echo ok ;;
                *) pick access=75 nospace=61 other=57 ;;
            esac ;;
        # A directory that cannot be flushed (EINVAL, ENOSYS) has nothing to flush.
        dir-sync) case $errno in EINVAL | ENOSYS) echo ok ;; *) pick access=75 nospace=61 other=57 ;; esac ;;
        door-close) echo ok ;;
        inspect-dir) pick notfound=76 access=75 other=67 ;;
        open-door) pick notfound=ok pathnotfound=76 access=75 other=67 ;;
        create) pick nospace=67 access=75 notfound=53 other=67 ;;
        reopen) pick notfound=53 access=75 other=67 ;;
        identity/output | regular/output) pick access=75 other=67 ;;
        open-append | identity/append) pick notfound=53 access=75 other=75 ;;
        # What the file is and how long: the first steps of positioning for appending.
        regular/append | length/*) pick access=63 other=63 ;;
        # Moving the position for appending.
        seek/*) pick other=63 locked=63 ;;
        read-tail/* | truncate/* | write/*) pick nospace=61 access=75 other=75 ;;
        close/* | sync) pick nospace=61 access=75 other=75 ;;
        # After the new file's data is on the disk (its fsync), closing it loses nothing.
        close-new) echo ok ;;
        perm-query | rename | dir-open-sync) pick access=75 nospace=61 other=57 ;;
        dir-close | remove) echo ok ;;
        # Standard input that fails to read ends the answers.
        stdin-read) case $kind in interrupted | locked) echo ok ;; *) echo 62 ;; esac ;;
        # Output nobody can read any more is no reason to stop.
        stdout-write | std?-fcntl | wake | poll | other:*) echo ok ;;
        tty-write | tty-read) case $kind in interrupted | locked) echo ok ;; *) echo hangup ;; esac ;;
        # Both files are in place: the run may end well or as a lost terminal.
        tty-write-after) case $kind in interrupted | locked) echo ok ;; *) echo late-hangup ;; esac ;;
        # The C library's own start-up, before any of our code: only a bound.
        startup) echo startup ;;
        # The terminal cannot be set up: the run goes on, or is refused with
        # nothing touched.
        # Giving the settings back at the end: resumed when interrupted; a
        # terminal that refuses them cannot have them.
        tty-restore) case $kind in interrupted) echo ok ;; *) echo late-restore ;; esac ;;
        tty-open | tty-TCGETS | tty-TCSETS* | tty-SNDCTL_TMR_START* | std?-ioctl) echo setup ;;
        tty-*) echo ok ;;
        *) echo "unknown-role:$role" ;;
    esac
}
