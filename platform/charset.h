// Conversion between the user's 8-bit character set (the charset of the
// locale: $LC_ALL, $LC_CTYPE, $LANG) and Unicode. A locale without one (C,
// POSIX) uses UTF-8, the system's default.
#pragma once

#include <string>

// The programs hold every text in UTF-8, whatever the locale; the user's
// charset matters only where text meets the terminal.

// UTF-16 code units to UTF-8. Lone surrogates become '?'.
std::string Utf16ToUtf8(const std::u16string& text);
// UTF-8 to the user's charset, for the terminal. Characters the charset
// lacks become their nearest spelling in it ("-" for an en dash, "EUR" for
// the euro sign) or '?', as do bytes that are not UTF-8.
std::string Utf8ToAnsi(const std::string& text);
// The user's charset to UTF-8, for text typed on the terminal. Bytes that
// are not a character of the charset become U+FFFD.
std::string AnsiToUtf8(const std::string& text);
// A text read from a file: UTF-8 as it stands. A text that is not
// well-formed UTF-8 was written by an older program in an 8-bit code page:
// the user's charset when that is not UTF-8, else Windows-1252 (the code
// page of Western European systems, a superset of ISO-8859-1's printable
// characters).
std::string StoredTextToUtf8(const std::string& text);
// Whether text is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);
// The text as well-formed UTF-8: each byte that does not belong to a
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// included) becomes replacement.
std::string ValidUtf8(const std::string& text, const std::string& replacement = "\xEF\xBF\xBD");
