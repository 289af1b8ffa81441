// A note as a window or the report shows it: bounded, so that a note that
// something else wrote past the longest a writer stores (kMaxNoteLength)
// lays out at once. The note itself is never changed.
#pragma once

#include <cstddef>
#include <string>

// text when it is at most limit bytes long; otherwise its beginning, cut at
// the last whole character and line end before limit, then a line made of
// the string markerId with "%s" replaced by how many bytes are left out
// ("983,040").
std::string ShownNote(const std::string& text, unsigned markerId, std::size_t limit);
std::string ShownNote(const std::string& text);  // IDS_NOTE_SHORTENED, kMaxNoteLength
