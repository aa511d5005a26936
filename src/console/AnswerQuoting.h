#pragma once

#include "base/Text.h"

namespace tav {

// A line that gives an answer back through the item conversion.
struct TypedLine {
    Text line;
    // False when no line the editor holds converts back to the value: `line`
    // is then the closest one (see typedLineFor).
    bool exact = true;
    friend bool operator==(const TypedLine&, const TypedLine&) = default;
};

// The line to put into the editor so that Enter gives `value` back: the value
// itself where the conversion keeps it, else in double quotes (the closing
// one left off where it would pass the editor's 255 bytes).
//
// A value that holds a double quote and also needs quoting (a comma, a blank
// before it or a space after it, a double quote first) has no such line: it
// comes with its double quotes left out. A line that would pass 255 bytes is
// the one of the longest start of the value that fits.
TypedLine typedLineFor(const Text& value);

// The same for a line of an answers file read from redirected standard input,
// where a line end, a control byte that is an editing key (Tab, Backspace,
// Esc, ...) or a byte that types nothing cannot be part of the line: such bytes
// are left out, and the line is then not exact.
TypedLine pipedLineFor(const Text& value);

// The same for the first line of an answers file: one that would begin with
// a byte-order mark (the value's first bytes) gets a blank before it, so the
// file is still read as the code page's bytes (and is not exact where that
// blank leaves no room for the value's last byte).
TypedLine firstPipedLineFor(const Text& value);

}  // namespace tav
