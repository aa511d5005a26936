#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>

#include "base/Text.h"
#include "files/FileHost.h"

namespace tav {

// Sequential text files addressed by channel number 1..255.
//
// Errors: no operation returns a failure. Each one raises a `RuntimeError`
// (through `raise`) carrying its error number and the site `where` of the
// caller, and the caller is not expected to catch it: it unwinds to the run's
// top level, which reports it and ends the run. Whatever is still open then is
// closed by the run's end action calling `closeAll`. A channel whose write-out
// or close failed is already free when its error is raised; a failed open
// leaves the channel free.
//
// Lines are buffered 512 bytes to a channel and reach the file when the buffer
// fills and at `closeAll`; a closed regular file has its data on the device.
class SeqFile {
public:
    static constexpr int kFirstChannel = 1;
    static constexpr int kLastChannel = 255;
    static constexpr std::size_t kBufferSize = 512;

    explicit SeqFile(FileHost& host);
    // Gives back the handles of channels still open, without writing them out:
    // writing out is `closeAll`'s, which the end of the run calls.
    ~SeqFile();
    SeqFile(const SeqFile&) = delete;
    SeqFile& operator=(const SeqFile&) = delete;

    // Creates the file in the current directory, or empties an existing one at
    // the first write-out.
    void openOutput(const Text& name, int channel,
                    const std::source_location& where = std::source_location::current());
    // Creates the file if missing; writing continues at its logical end: the
    // first byte 26 among its last 128 bytes, else its length.
    void openAppend(const Text& name, int channel,
                    const std::source_location& where = std::source_location::current());
    // Writes the text unchanged, then CR LF.
    void printLine(int channel, const Text& text,
                   const std::source_location& where = std::source_location::current());
    // Writes out and closes every open channel. Safe at any time; with nothing
    // open it does nothing.
    void closeAll(const std::source_location& where = std::source_location::current());

    bool isOpen(int channel) const;
    std::size_t openCount() const;

private:
    struct Channel {
        OpenMode mode = OpenMode::Output;
        FileHandle handle = -1;
        bool regular = true;
        std::string path;
        std::uint64_t position = 0;
        std::array<char, kBufferSize> buffer{};
        std::size_t pending = 0;
        bool truncatePending = false;
    };

    // The operations behind the public entries. A refusal found here is
    // raised by the entry, at its caller's site.
    void open(const Text& name, int channel, OpenMode mode);
    std::string resolve(const Text& name);
    FileHandle openHandle(const std::string& path, OpenMode mode);
    HostResult<FileHandle> attemptOpen(const std::string& path, OpenMode mode);
    void positionForAppend(Channel& channel);
    void putLine(int channel, const Text& text);
    // The first refusal, if any; the buffer is empty afterwards either way.
    HostStatus writeOut(Channel& channel);
    void spill(int channel);
    void closeChannel(int channel);
    void release(int channel);
    // The open channel's record, the channel free from now on.
    std::unique_ptr<Channel> take(int channel);
    std::unique_ptr<Channel> reusedRecord();
    void abandon(FileHandle handle);
    bool pathIsOpen(const std::string& path) const;

    FileHost& host_;
    std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
    // How many channels are open: the scans over all of them stop early.
    std::size_t open_ = 0;
    // The record of the channel closed last, kept for the next open.
    std::unique_ptr<Channel> spare_;
};

}  // namespace tav
