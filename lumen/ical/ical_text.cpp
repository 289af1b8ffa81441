#include "lumen/ical/ical_text.h"

#include "platform/charset.h"

std::string NoteToICalText(const std::string& note) {
  const std::string utf8 = AnsiToUtf8(note);
  std::string out;
  out.reserve(utf8.size());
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
  const std::string ansi = Utf8ToAnsi(text);
  std::string out;
  out.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size(); ++i) {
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
    if (first != std::string::npos && first < end) {
      const size_t last = text.find_last_not_of(" \t", end - 1);
      return text.substr(first, last + 1 - first);
    }
    pos = end + 1;
  }
  return {};
}

bool AppendNoteLine(std::string& text, const std::string& line) {
  if (line.empty()) return false;
  const std::string lineBreak = "\r\n";
  if (text == line || text.starts_with(line + lineBreak) || text.ends_with(lineBreak + line) ||
      text.find(lineBreak + line + lineBreak) != std::string::npos)
    return false;
  if (!text.empty() && !text.ends_with(lineBreak)) text += lineBreak;
  text += line;
  return true;
}
