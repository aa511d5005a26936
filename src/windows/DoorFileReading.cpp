/*
 * Reads a file's raw bytes and hands back the bytes, a default result when the name does not
 * exist, or a refusal with its reason in words. The attributes are looked at before the open, so
 * that a missing name and a directory are told apart early. The open handle has an owner that
 * closes it on each way out, and system error codes are turned into text as they are returned.
 */
#include "windows/DoorFileReading.h"

#include <array>
#include <string>

#include <windows.h>

#include "windows/WindowsFileHost.h"

namespace tav {

namespace {

constexpr std::size_t kMostRead = std::size_t{1} << 20;

// The system's words for an error code, without the line end it adds.
std::string reasonFor(DWORD code) {
    std::array<wchar_t, 512> text{};
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    std::wstring words(text.data(), length);
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L'.'))
        words.pop_back();
    if (words.empty()) return "system error " + std::to_string(code);
    return narrowed(words);
}

DoorFileRead unreadable(std::string reason) {
    return {DoorFileRead::State::Unreadable, {}, std::move(reason)};
}

class OpenFile {
public:
    explicit OpenFile(HANDLE handle) : handle_(handle) {}
    ~OpenFile() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

DoorFileRead readDoorFile(WindowsFileHost&, const char* name) {
    const std::wstring wide = widened(name);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        // Only a missing file gives the default result. A missing directory on the path has
        // another code and is reported as unreadable.
        if (code == ERROR_FILE_NOT_FOUND) return {};
        return unreadable(reasonFor(code));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return unreadable("it is a directory");
    const OpenFile file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle() == INVALID_HANDLE_VALUE) return unreadable(reasonFor(::GetLastError()));
    DoorFileRead read{DoorFileRead::State::Read, {}, {}};
    // A device under the name (NUL) holds no lines.
    if (::GetFileType(file.handle()) != FILE_TYPE_DISK) return read;
    std::array<char, 65536> chunk{};
    // The limit is tested before each read: 16 full chunks of 65536 bytes make 1048576, and the
    // loop stops there without asking for more.
    while (read.bytes.size() < kMostRead) {
        DWORD got = 0;
        if (!::ReadFile(file.handle(), chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                        nullptr)) {
            // An error midway drops the bytes gathered so far instead of handing them back as
            // Read.
            return unreadable(reasonFor(::GetLastError()));
        }
        if (got == 0) break;
        read.bytes.append(chunk.data(), got);
    }
    return read;
}

}  // namespace tav
