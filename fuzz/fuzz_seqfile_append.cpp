// Random file contents and random runs of lines through the sequential files
// on an in-memory host. After each run the files must hold what the appending
// rule gives, computed here on plain strings: appending starts at the first
// byte 26 among the file's last 128 bytes (else at its end), overwrites one
// for one from there and cuts nothing off; output starts the file afresh.
//
// Input layout: a flags byte (which files exist), each existing file's length
// (two bytes) and contents, then runs: a run byte (which files it opens and
// how), two channel bytes, a count of writes, and per write a byte (file,
// repeat count) and a length byte followed by the line's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "LeakedFrames.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "sequential file invariant broken: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t twoBytes() { return static_cast<std::size_t>(byte()) << 8 | byte(); }
    std::string bytes(std::size_t count) {
        const std::size_t taken = std::min(count, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// What the file holds, as the rule says, without the sequential files.
struct ModelFile {
    std::string bytes;
    std::size_t position = 0;
    std::string written;

    void openOutput() {
        position = 0;
        written.clear();
        bytes.clear();  // cut at the first write-out, which closing always does
    }
    void openAppend() {
        written.clear();
        const std::size_t scanFrom = bytes.size() > 128 ? bytes.size() - 128 : 0;
        const std::size_t mark = bytes.find('\x1a', scanFrom);
        position = mark == std::string::npos ? bytes.size() : mark;
    }
    void close() {
        const std::size_t end = position + written.size();
        if (bytes.size() < end) bytes.resize(end);
        bytes.replace(position, written.size(), written);
    }
};

constexpr const char* kNames[2] = {"A.TXT", "B.TXT"};
constexpr std::size_t kMaxInitial[2] = {700, 300};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    Input in(data, size);
    tav::test::FakeFileHost host;
    ModelFile model[2];
    bool exists[2] = {false, false};

    const std::uint8_t flags = in.byte();
    for (int f = 0; f < 2; ++f) {
        if ((flags >> f & 1) == 0) continue;
        model[f].bytes = in.bytes(in.twoBytes() % kMaxInitial[f]);
        host.put(kNames[f], model[f].bytes);
        exists[f] = true;
    }

    int runs = 0;
    while (!in.empty() && runs++ < 16) {
        const std::uint8_t run = in.byte();
        int channel[2];
        channel[0] = 1 + in.byte() % 255;
        channel[1] = 1 + in.byte() % 255;
        if (channel[1] == channel[0]) channel[1] = channel[0] % 255 + 1;
        bool used[2];
        tav::SeqFile files(host);
        for (int f = 0; f < 2; ++f) {
            used[f] = (run >> (2 * f) & 1) != 0;
            if (!used[f]) continue;
            const bool append = (run >> (2 * f + 1) & 1) != 0;
            if (append) {
                files.openAppend(kNames[f], channel[f]);
                model[f].openAppend();
            } else {
                files.openOutput(kNames[f], channel[f]);
                model[f].openOutput();
            }
            exists[f] = true;
        }
        const int writes = in.byte() % 16;
        for (int w = 0; w < writes; ++w) {
            const std::uint8_t what = in.byte();
            const int f = what & 1;
            const int repeats = 1 + (what >> 1) % 64;
            const std::string line = in.bytes(in.byte());
            if (!used[f]) continue;
            for (int r = 0; r < repeats; ++r) {
                files.printLine(channel[f], line);
                model[f].written += line + "\r\n";
            }
        }
        files.closeAll();
        check(files.openCount() == 0, "a channel stayed open after closeAll");
        check(host.openHandles() == 0, "a host handle stayed open after closeAll");
        for (int f = 0; f < 2; ++f) {
            if (used[f]) model[f].close();
            check(host.has(kNames[f]) == exists[f], "a file appeared or vanished");
            if (exists[f])
                check(host.bytesOf(kNames[f]) == model[f].bytes,
                      "file differs from the appending rule");
        }
    }
    return 0;
}
