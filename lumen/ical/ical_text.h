// Texts between the notes (UTF-8, CR LF line breaks) and iCalendar values
// (UTF-8, LF).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

// A note's text as an iCalendar text value: UTF-8, each line break (CR LF,
// or a lone CR or LF) one LF, and control characters other than tab, which
// the format does not allow, as U+FFFD.
std::string NoteToICalText(const std::string& note);
// An iCalendar text value as a note: line breaks CR LF, bytes that are not
// UTF-8 as U+FFFD.
std::string ICalTextToNote(const std::string& text);
// The first line of text that is not blank, without the blanks around it.
std::string FirstLine(const std::string& text);

// A day's text while lines are added to it. The lines it holds are kept in
// a set, so that adding a line of one line costs that line alone.
class NoteLines {
public:
  enum class Result { kAdded, kPresent, kTooLong };

  explicit NoteLines(std::string text);
  // Appends line (one or more lines, CR LF between them) on a line of its
  // own, unless the text holds it already as whole lines (kPresent) or the
  // text would grow longer than maxLength bytes (kTooLong, nothing added).
  Result Append(const std::string& line, size_t maxLength);
  const std::string& text() const { return m_text; }

private:
  void AddLines(size_t from);
  std::string m_text;
  std::unordered_set<std::string> m_lines;
};
