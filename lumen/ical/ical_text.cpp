/*
 * Moves text between the notes' CR LF lines and iCalendar's LF values and finds a text's first
 * non-blank line. NoteLines keeps a day's text beside a set of its CR LF-separated lines, which
 * Append checks before adding a line within a byte limit.
 */
#include "lumen/ical/ical_text.h"

#include "platform/charset.h"

std::string NoteToICalText(const std::string& note) {
  const std::string utf8 = ValidUtf8(note);
  std::string out;
  out.reserve(utf8.size());
  // A CR, alone or before LF, becomes one LF, so "a\r\nb\rc" gives "a\nb\nc"; the unsigned cast
  // lets UTF-8 bytes from 0x80 up pass, while DEL and other control bytes become U+FFFD.
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r') {
      out += '\n';
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
      out += c == 0x7F ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string ICalTextToNote(const std::string& text) {
  const std::string ansi = ValidUtf8(text);
  std::string out;
  out.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size(); ++i) {
    // A CR LF pair is stepped over to its LF, so each break of any kind becomes one CR LF:
    // "a\rb\n" gives "a\r\nb\r\n".
    if (ansi[i] == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') ++i;
    if (ansi[i] == '\r' || ansi[i] == '\n')
      out += "\r\n";
    else
      out += ansi[i];
  }
  return out;
}

std::string FirstLine(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const size_t first = text.find_first_not_of(" \t", pos);
    // CR LF leaves an empty piece between CR and LF, which is skipped like any piece of only
    // spaces and tabs: "  \r\n\t hi \n" gives "hi".
    if (first != std::string::npos && first < end) {
      const size_t last = text.find_last_not_of(" \t", end - 1);
      return text.substr(first, last + 1 - first);
    }
    pos = end + 1;
  }
  return {};
}

namespace {

const std::string kLineBreak = "\r\n";

}  // namespace

NoteLines::NoteLines(std::string text) : m_text(std::move(text)) { AddLines(0); }

void NoteLines::AddLines(size_t from) {
  // Only CR LF splits, so a lone CR or LF stays inside a line, and a trailing CR LF adds no empty
  // line.
  while (from < m_text.size()) {
    size_t end = m_text.find(kLineBreak, from);
    if (end == std::string::npos) end = m_text.size();
    m_lines.insert(m_text.substr(from, end - from));
    from = end + kLineBreak.size();
  }
}

NoteLines::Result NoteLines::Append(const std::string& line, size_t maxLength) {
  if (line.empty()) return Result::kPresent;
  const size_t firstEnd = line.find(kLineBreak);
  if (firstEnd == std::string::npos) {
    if (m_lines.count(line)) return Result::kPresent;
  } else {
    // Several lines: present only as a run of whole lines. Searched for
    // only when each of its lines is there; the text is bounded.
    bool allThere = true;
    for (size_t from = 0; allThere && from <= line.size();) {
      size_t end = line.find(kLineBreak, from);
      if (end == std::string::npos) end = line.size();
      allThere = m_lines.count(line.substr(from, end - from)) != 0;
      from = end + kLineBreak.size();
    }
    if (allThere && (m_text == line || m_text.starts_with(line + kLineBreak) ||
                     m_text.ends_with(kLineBreak + line) ||
                     m_text.find(kLineBreak + line + kLineBreak) != std::string::npos))
      return Result::kPresent;
  }
  // The break is counted only when the text lacks one at its end: text "a\r\nb" and line "c" need
  // 4 + 2 + 1 = 7 bytes, so a maxLength of 6 gives kTooLong and leaves the text unchanged.
  const bool needsBreak = !m_text.empty() && !m_text.ends_with(kLineBreak);
  const size_t grown = m_text.size() + (needsBreak ? kLineBreak.size() : 0) + line.size();
  if (grown > maxLength) return Result::kTooLong;
  if (needsBreak) m_text += kLineBreak;
  const size_t from = m_text.size();
  m_text += line;
  AddLines(from);
  return Result::kAdded;
}
