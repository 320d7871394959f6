// Text that came from outside (a preset file, a command-line value) made
// safe to show on a terminal or in the window: every byte outside printable
// ASCII, the backslash and the double quote are escaped, and a long text is
// cut with its length noted, so no escape sequence reaches a terminal and no
// message outgrows what one line of the window can draw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest excerpt quoted in a message, in source bytes.
constexpr size_t printableExcerptBytes = 64;

// "ab\x1b[31m" for the bytes a, b, ESC, [, 3, 1, m; cut after limit source
// bytes as "abc... (20000 bytes)".
std::string printableExcerpt(std::string_view text, size_t limit = printableExcerptBytes);

// Longest path quoted in a message, in source bytes: room for a real path,
// but a bounded line.
constexpr size_t printablePathBytes = 200;

// A path for a message: in double quotes, escaped and cut like an excerpt.
std::string quotedPath(std::string_view path);
