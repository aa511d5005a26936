#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

// The encoding of answers piped on standard input. Input that begins with a
// byte-order mark is text in that encoding (UTF-8, UTF-16 LE or UTF-16 BE),
// as Windows' editors and shells save it: its characters become code-page
// bytes as typed ones do at a UTF-8 terminal, and a character the code page
// lacks is left out. Input without one is the code page's bytes as they stand.
class PipedEncoding {
public:
    // The code-page bytes of the next part of the input; empty while the
    // start or a character is not complete yet.
    std::string decode(std::string_view bytes);
    // The bytes still held once the input has ended: the start of input too
    // short to be a mark, as it stands; nothing of a character cut off.
    std::string finish();

    // Whether input beginning with these bytes is taken for text with a mark.
    static bool beginsWithMark(std::string_view bytes);

private:
    enum class Form : std::uint8_t { NotKnown, Bytes, Utf8, Utf16Le, Utf16Be };

    void takeMark();
    void append(std::string& out, char32_t code) const;
    std::string decodeUtf8();
    std::string decodeUtf16();

    Form form_ = Form::NotKnown;
    std::string held_;
};

}  // namespace tav
