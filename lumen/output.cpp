/*
 * Converts note text between its stored CR LF form and the LF form for output. It makes control
 * characters visible only when the stream is a terminal. The failure reports use the same printing
 * path on stderr.
 */
#include "lumen/output.h"

#include "orrery/notes/note_store.h"
#include "orrery/quotes/quote_list.h"
#include "platform/charset.h"

#include <unistd.h>

std::string TerminalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR before an LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string StoredText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR goes only before an LF that lacks one, so existing CR LF pairs are not doubled.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string VisibleControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\n') {
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += '^';
      out += static_cast<char>(c ^ 0x40);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string TextFor(std::FILE* stream, const std::string& text) {
  const std::string plain = TerminalText(text);
  const int fd = fileno(stream);
  // Redirected output keeps the control bytes as they are.
  return Utf8ToAnsi(fd >= 0 && isatty(fd) ? VisibleControls(plain) : plain);
}

void PrintText(const std::string& text, std::FILE* stream) {
  const std::string out = TextFor(stream, text);
  std::fwrite(out.data(), 1, out.size(), stream);
  // A newline is added when one is missing, so empty text prints an empty line.
  if (out.empty() || out.back() != '\n') std::fputc('\n', stream);
}

// Paths come from the settings, which another file may have written: shown
// through the terminal's filter.
void ReportReadFailures(CNoteStore& store) {
  // The salvage hint appears only for a file marked damaged.
  for (const CNoteStore::ReadFailure& f : store.TakeReadFailures())
    PrintText("lumen: the notes file '" + f.file + "' could not be read (" + f.reason +
                  "); it shows no notes" +
                  (f.damaged ? " ('lumen notes salvage' recovers its whole months)" : ""),
              stderr);
}

void ReportMissingFolder(const CNoteStore& store) {
  // With no notes folder set, nothing is reported.
  if (!store.HasDirectory()) return;
  const NotesFolder folder(store.GetDirectory());
  if (!folder.IsOpen()) PrintText("lumen: " + folder.Problem() + "; no notes are shown", stderr);
}

void ReportQuoteFailure(CQuoteList& quotes) {
  const CQuoteList::LoadFailure failure = quotes.TakeLoadFailure();
  if (failure.path.empty()) return;
  PrintText("lumen: the quotation file '" + failure.path + "' " +
                (failure.missing ? "is missing" : "cannot be read") +
                "; the report shows no quotation",
            stderr);
}
