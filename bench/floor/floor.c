/* The floor the figures are held against: the least a program can do for the
 * same visible result, linked statically, in C.
 *
 * With a terminal: raw mode, page 1's first picture (the same bytes as
 * tavconfig's first write) in one write, then it waits for Enter; SIGTERM,
 * SIGHUP or SIGINT give the terminal back and end the run with 128+n.
 * Without one (answers piped, no controlling terminal): the 17 answers are
 * read and the two door files are each written into a new file, flushed to
 * the disk, renamed over the old one and the directory flushed.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static const char kPage[] =
    "\x1b[?1h\x1b=\x1b[?1036s\x1b[?1036h\x1bP$q q\x1b\\\x1b[6n\x1b[0m\x1b[2J\x1b[H\x1b[?25l"
    "\x1b[93;44m\x1b[2J\n\x1b[33GTAV Configuration\r\n\x1b[5;19HFile name #1 ? \x1b[4 q"
    "\x1b]12;#ffff55\x07\x1b[?25h";
static const char kRelease[] = "\x1b[0m\x1b[2J\x1b[H\x1b[0 q\x1b]112\x07\x1b[?1036r\x1b[?1l\x1b>";

static volatile sig_atomic_t stopSignal;

static void onStop(int signo) {
    stopSignal = signo;
}

static int atTerminal(int tty) {
    struct termios saved, raw;
    struct sigaction action;
    char key;
    int sig;
    if (tcgetattr(tty, &saved) != 0) return 1;
    memset(&action, 0, sizeof action);
    action.sa_handler = onStop; /* no SA_RESTART: the read below ends */
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGHUP, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(tty, TCSANOW, &raw);
    if (write(tty, kPage, sizeof kPage - 1) < 0) return 1;
    /* Enter ends it; the terminal's answers to the queries are read past. */
    for (;;) {
        const ssize_t n = read(tty, &key, 1);
        if (stopSignal || n == 0 || (n < 0 && errno != EINTR) || (n == 1 && key == '\r')) break;
    }
    sig = stopSignal;
    if (write(tty, kRelease, sizeof kRelease - 1) < 0) sig = sig ? sig : 1;
    tcsetattr(tty, TCSANOW, &saved);
    return sig ? 128 + sig : 0;
}

/* One door file: the lines into a new file beside it, flushed, renamed over it. */
static int writeDoorFile(const char* name, const char* temporary, char lines[][256], int count) {
    char bytes[17 * 258];
    size_t length = 0;
    int fd, i;
    for (i = 0; i < count; ++i) {
        const size_t n = strlen(lines[i]);
        memcpy(bytes + length, lines[i], n);
        memcpy(bytes + length + n, "\r\n", 2);
        length += n + 2;
    }
    fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return 1;
    if (write(fd, bytes, length) != (ssize_t)length || fsync(fd) != 0) return 1;
    close(fd);
    return rename(temporary, name) != 0;
}

static int piped(void) {
    static char lines[17][256];
    char buffer[17 * 258];
    size_t length = 0;
    ssize_t n;
    int line = 0, column = 0, dir;
    size_t i;
    while (length < sizeof buffer && (n = read(0, buffer + length, sizeof buffer - length)) > 0)
        length += (size_t)n;
    for (i = 0; i < length && line < 17; ++i) {
        if (buffer[i] == '\n') {
            lines[line++][column] = '\0';
            column = 0;
        } else if (buffer[i] != '\r' && column < 255) {
            lines[line][column++] = buffer[i];
        }
    }
    if (line < 17) return 1;
    if (writeDoorFile("TAV.DAT", ".TAV.DAT.tmp", lines, 13) ||
        writeDoorFile("TAV.CFG", ".TAV.CFG.tmp", lines + 13, 4))
        return 1;
    dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) fsync(dir);
    return 0;
}

int main(void) {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return tty >= 0 ? atTerminal(tty) : piped();
}
