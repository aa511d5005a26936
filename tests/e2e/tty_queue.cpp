// Prints how many bytes wait in a terminal's input queue (tty_queue TTY):
// a script waits for keys it sent to be queued before it lets the program
// start, instead of sleeping and hoping they are there. In canonical mode
// only whole lines count.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tty_queue TTY\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK);
    int count = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &count) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%d\n", count);
    return 0;
}
