// Conversion between the user's 8-bit character set (the charset of the
// locale: $LC_ALL, $LC_CTYPE, $LANG) and Unicode. A locale without one (C,
// POSIX) uses UTF-8, the system's default.
#pragma once

#include <string>

// UTF-16 code units to the user's charset. Characters the charset lacks
// become '?', as do lone surrogates.
std::string Utf16ToAnsi(const std::u16string& text);
// UTF-8 to the user's charset. Characters the charset lacks, and bytes that
// are not UTF-8, become '?'.
std::string Utf8ToAnsi(const std::string& text);
// The user's charset to UTF-8. Bytes that are not a character of the
// charset become U+FFFD.
std::string AnsiToUtf8(const std::string& text);
// The text as well-formed UTF-8: each byte that does not belong to a
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// included) becomes replacement.
std::string ValidUtf8(const std::string& text, const std::string& replacement = "\xEF\xBF\xBD");
