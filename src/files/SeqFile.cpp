#include "files/SeqFile.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "base/RuntimeError.h"

namespace tav {

namespace {

constexpr char kEndOfFileMark = 26;
constexpr std::uint64_t kAppendScan = 128;

bool isValidChannel(int channel) {
    return channel >= SeqFile::kFirstChannel && channel <= SeqFile::kLastChannel;
}

// Only bare names are resolved; a separator or a NUL cannot be part of one.
bool isBareName(const Text& name, char separator) {
    return name.find('/') == Text::npos && name.find(separator) == Text::npos &&
           name.find('\0') == Text::npos;
}

bool samePath(const std::string& a, const std::string& b, bool ignoreCase) {
    if (!ignoreCase) return a == b;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

FileAccess accessFor(OpenMode mode) {
    return mode == OpenMode::Output ? FileAccess::WriteOnly : FileAccess::ReadWrite;
}

// An error number found inside an operation. The operation's public entry
// raises it at its caller's site, so no helper needs to know that site.
struct Refusal {
    std::uint16_t number;
};

[[noreturn]] void refuse(std::uint16_t number) {
    throw Refusal{number};
}

template <class Operation>
void atCallSite(const std::source_location& where, const Operation& operation) {
    try {
        operation();
    } catch (const Refusal& refusal) {
        raise(refusal.number, where);
    }
}

}  // namespace

SeqFile::SeqFile(FileHost& host) : host_(host) {}

SeqFile::~SeqFile() {
    for (auto& channel : channels_) {
        if (channel) abandon(channel->handle);
    }
}

void SeqFile::openOutput(const Text& name, int channel, const std::source_location& where) {
    atCallSite(where, [&] { open(name, channel, OpenMode::Output); });
}

void SeqFile::openAppend(const Text& name, int channel, const std::source_location& where) {
    atCallSite(where, [&] { open(name, channel, OpenMode::Append); });
}

bool SeqFile::isOpen(int channel) const {
    return isValidChannel(channel) && channels_[static_cast<std::size_t>(channel)] != nullptr;
}

std::size_t SeqFile::openCount() const {
    return open_;
}

void SeqFile::open(const Text& name, int channel, OpenMode mode) {
    const std::string path = resolve(name);
    if (!isValidChannel(channel)) refuse(err::kBadFileNameOrNumber);
    if (isOpen(channel) || pathIsOpen(path)) refuse(err::kFileAlreadyOpen);

    const FileHandle handle = openHandle(path, mode);
    std::unique_ptr<Channel> record;
    try {
        record = reusedRecord();
    } catch (const std::bad_alloc&) {
        abandon(handle);
        refuse(err::kOutOfMemory);
    }
    // What the file is decides whether it is cut and where appending starts:
    // a query that fails is a refusal of the open, never "not a file".
    const auto regular = host_.isRegularFile(handle);
    if (!regular) {
        abandon(handle);
        const FileStep step = mode == OpenMode::Append ? FileStep::Position : FileStep::FirstOpen;
        refuse(errorNumberFor(step, mode, regular.failure()));
    }
    record->mode = mode;
    record->handle = handle;
    record->regular = *regular;
    record->path = path;
    if (mode == OpenMode::Output) {
        record->truncatePending = true;
    } else {
        positionForAppend(*record);
    }
    channels_[static_cast<std::size_t>(channel)] = std::move(record);
    ++open_;
}

std::string SeqFile::resolve(const Text& name) {
    const char separator = host_.separator();
    if (name.empty() || !isBareName(name, separator)) refuse(err::kBadFileNameOrNumber);
    const auto directory = host_.currentDirectory();
    // However it fails (a directory the system cannot name included), a
    // current directory that cannot be read is the device's.
    if (!directory) refuse(err::kDeviceUnavailable);
    std::string path = *directory;
    if (path.empty() || path.back() != separator) path += separator;
    std::transform(name.begin(), name.end(), std::back_inserter(path), asciiUpper);
    return path;
}

FileHandle SeqFile::openHandle(const std::string& path, OpenMode mode) {
    const auto first = attemptOpen(path, mode);
    if (first) return *first;
    if (first.failure() != HostFailure::NotFound) {
        refuse(errorNumberFor(FileStep::FirstOpen, mode, first.failure()));
    }
    const auto created = host_.create(path);
    if (!created) refuse(errorNumberFor(FileStep::Create, mode, created.failure()));
    const auto second = attemptOpen(path, mode);
    if (second) return *second;
    refuse(errorNumberFor(FileStep::Reopen, mode, second.failure()));
}

// Appending asks for reading too; a file that grants writing but not reading
// cannot be appended to, which is its own error.
HostResult<FileHandle> SeqFile::attemptOpen(const std::string& path, OpenMode mode) {
    auto opened = host_.openExisting(path, accessFor(mode));
    if (opened || mode == OpenMode::Output || opened.failure() != HostFailure::AccessDenied) {
        return opened;
    }
    const auto writeOnly = host_.openExisting(path, FileAccess::WriteOnly);
    if (!writeOnly) return writeOnly.failure();
    abandon(*writeOnly);
    refuse(err::kPathFileAccessError);
}

// Writing continues at the first end-of-file mark among the last bytes, or at
// the end. A device has no length: writing simply goes on.
void SeqFile::positionForAppend(Channel& channel) {
    if (!channel.regular) return;
    const auto fail = [&](FileStep step, HostFailure kind) {
        abandon(channel.handle);
        refuse(errorNumberFor(step, OpenMode::Append, kind));
    };
    const auto length = host_.length(channel.handle);
    if (!length) fail(FileStep::Position, length.failure());
    if (*length == 0) return;

    const std::uint64_t tailStart = *length > kAppendScan ? *length - kAppendScan : 0;
    if (const auto moved = host_.seek(channel.handle, tailStart); !moved) {
        fail(FileStep::Position, moved.failure());
    }
    std::array<char, kAppendScan> tail{};
    const std::size_t wanted = static_cast<std::size_t>(*length - tailStart);
    std::size_t got = 0;
    while (got < wanted) {
        const auto read =
            host_.read(channel.handle, std::span<char>(tail.data() + got, wanted - got));
        if (!read) fail(FileStep::ReadTail, read.failure());
        if (*read == 0) break;
        got += *read;
    }
    const auto* mark = std::find(tail.data(), tail.data() + got, kEndOfFileMark);
    const std::uint64_t start = mark == tail.data() + got
                                    ? *length
                                    : tailStart + static_cast<std::uint64_t>(mark - tail.data());
    if (const auto moved = host_.seek(channel.handle, start); !moved) {
        fail(FileStep::Position, moved.failure());
    }
    channel.position = start;
}

void SeqFile::printLine(int channel, const Text& text, const std::source_location& where) {
    atCallSite(where, [&] { putLine(channel, text); });
}

void SeqFile::putLine(int channel, const Text& text) {
    if (!isOpen(channel)) refuse(err::kBadFileNameOrNumber);
    // A spill that releases the channel raises too, so the record is never
    // used after it is gone.
    Channel& record = *channels_[static_cast<std::size_t>(channel)];
    const auto put = [&](char byte) {
        if (record.pending == kBufferSize) spill(channel);
        record.buffer[record.pending++] = byte;
    };
    for (const char byte : text) put(byte);
    put('\r');
    put('\n');
}

HostStatus SeqFile::writeOut(Channel& channel) {
    if (std::exchange(channel.truncatePending, false) && channel.regular) {
        if (const auto cut = host_.truncate(channel.handle, channel.position); !cut) {
            channel.pending = 0;
            return cut;
        }
    }
    const std::size_t count = std::exchange(channel.pending, 0);
    if (count == 0) return Done{};
    const auto stored =
        host_.write(channel.handle, std::span<const char>(channel.buffer.data(), count));
    if (!stored) return stored.failure();
    channel.position += *stored;
    if (*stored < count) return HostFailure::ShortWrite;
    return Done{};
}

// A full buffer during printLine: a short write releases the channel, a
// refused one leaves it open for the end of the run to close.
void SeqFile::spill(int channel) {
    Channel& record = *channels_[static_cast<std::size_t>(channel)];
    const auto written = writeOut(record);
    if (written) return;
    const auto number = errorNumberFor(FileStep::WriteOut, record.mode, written.failure());
    if (isDiskFullOnWrite(written.failure())) release(channel);
    refuse(number);
}

void SeqFile::closeAll(const std::source_location& where) {
    atCallSite(where, [&] {
        for (int channel = kFirstChannel; channel <= kLastChannel && open_ > 0; ++channel) {
            if (isOpen(channel)) closeChannel(channel);
        }
    });
}

// The channel is free before any error of its closing is raised.
void SeqFile::closeChannel(int channel) {
    std::unique_ptr<Channel> record = take(channel);
    const auto written = writeOut(*record);
    HostStatus flushed = Done{};
    if (written && record->regular) flushed = host_.sync(record->handle);
    const auto closed = host_.close(record->handle);
    const OpenMode mode = record->mode;
    spare_ = std::move(record);
    if (!written) refuse(errorNumberFor(FileStep::WriteOut, mode, written.failure()));
    if (!flushed) refuse(errorNumberFor(FileStep::Close, mode, flushed.failure()));
    if (!closed) refuse(errorNumberFor(FileStep::Close, mode, closed.failure()));
}

void SeqFile::release(int channel) {
    std::unique_ptr<Channel> record = take(channel);
    abandon(record->handle);
    spare_ = std::move(record);
}

// A door file opens its channel again for every line: the record of the last
// channel closed is taken again, fresh, rather than a new one allocated.
std::unique_ptr<SeqFile::Channel> SeqFile::reusedRecord() {
    if (!spare_) return std::make_unique<Channel>();
    std::unique_ptr<Channel> record = std::move(spare_);
    // Made fresh where it stands: no second record of the buffer's size.
    std::destroy_at(record.get());
    std::construct_at(record.get());
    return record;
}

std::unique_ptr<SeqFile::Channel> SeqFile::take(int channel) {
    --open_;
    return std::move(channels_[static_cast<std::size_t>(channel)]);
}

void SeqFile::abandon(FileHandle handle) {
    static_cast<void>(host_.close(handle));
}

bool SeqFile::pathIsOpen(const std::string& path) const {
    if (open_ == 0) return false;
    const bool ignoreCase = host_.namesIgnoreCase();
    for (const auto& channel : channels_) {
        if (channel && samePath(channel->path, path, ignoreCase)) return true;
    }
    return false;
}

}  // namespace tav
