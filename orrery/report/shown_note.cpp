/*
 * Bounds a note for display: keeps at most limit bytes, ending on a whole character and outside a
 * CRLF pair, then appends a string-resource line giving the left-out byte count with thousands
 * commas.
 */
#include "orrery/report/shown_note.h"

#include "orrery/notes/use_note.h"
#include "orrery/res/resource.h"
#include "platform/strings.h"

namespace {

// 983040 -> "983,040".
std::string Grouped(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it, never before
    // the first: "983040" gets one at i=3.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

std::string ShownNote(const std::string& text, unsigned markerId, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  // Not inside a UTF-8 sequence, nor between CR and LF.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  if (cut > 0 && text[cut - 1] == '\r' && text[cut] == '\n') --cut;
  std::string marker = LoadString(markerId);
  const std::size_t at = marker.find("%s");
  // A marker without "%s" is used as it stands.
  if (at != std::string::npos) marker.replace(at, 2, Grouped(text.size() - cut));
  std::string shown = text.substr(0, cut);
  // The marker always starts its own line; an empty kept part gets no line break.
  if (!shown.empty() && shown.back() != '\n') shown += "\r\n";
  return shown + marker;
}

std::string ShownNote(const std::string& text) {
  return ShownNote(text, IDS_NOTE_SHORTENED, kMaxNoteLength);
}
