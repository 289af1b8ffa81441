// A quotation source: a plain text file of marker lines, each followed by
// its text (title, subtitle, one quotation per day of a leap year and an
// optional default quotation), and its generation into a quotation file.
#pragma once

#include "common/gennote.h"
#include "platform/datetime.h"
#include "platform/file.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CQuoteSource {
public:
  static constexpr const char* kTitleMarker = "{*** SHORT TITLE ***}";
  static constexpr const char* kSubtitleMarker = "{*** SUBTITLE ***}";
  static constexpr const char* kDefaultMarker = "{*** DEFAULT QUOTE ***}";
  static constexpr const char* kUntitled = "Untitled Source";
  static constexpr const char* kNoSubtitle = "Source has no subtitle";
  // A marker is looked for only this far behind the previous one.
  static constexpr size_t kWindow = 4096;

  explicit CQuoteSource(std::string path);

  // Opens the source exclusively for reading and closes it again. A missing
  // file is created as the empty source when createIfMissing is set.
  bool CheckSource(bool createIfMissing);
  // Writes the empty source, replacing any file of that name.
  bool CreateTemplate();
  // Checks the source's first three markers and reads title and subtitle
  // for display ("Untitled Source", "Source has no subtitle" when empty).
  bool ReadTitles();
  std::string GetTitle() const { return m_title; }
  std::string GetSubtitle() const { return m_subtitle; }

  // The generator reads UTF-8 sources only. Before generating, the whole
  // source is checked: a byte that is not UTF-8, a marker that appears
  // twice or out of its order, and a text too long for the window are
  // reported with the line where they stand ("line N: ...").

  // On the open source: looks for marker within the window behind the
  // current position. Found: text is what stood before it (up to a zero
  // byte, trimmed) and the position moves behind the marker. Not found: text
  // is empty and the position stays.
  bool FindMarker(const std::string& marker, std::string* text);
  // Fills doc from the source, opened at its start (opened here if it is
  // not open). A missing marker appends "<marker> not found\r\n" to message;
  // a fault the check finds, "line N: ...\r\n".
  bool Parse(CGenNote& doc, std::string& message);
  // Writes the quotation file beside the source; message is the result.
  // A source without any quotation still generates, with a warning: added
  // to message, or given in *warning when that is not null.
  bool Generate(std::string& message);
  bool Generate(std::string& message, std::string* warning);
  // Whether the last parse found at least one quotation.
  bool HasQuotations() const { return m_hasQuotations; }

  // "{*** Jan 01 ***}" for the date's month and day.
  static std::string DateMarker(const CDateTime& date);
  // The source's path with the extension of its file name replaced by ".day".
  static std::string QuoteFileName(const std::string& sourcePath);

private:
  bool OpenSource();
  void CloseSource();
  // Reads from the file until the window behind the position is full or the
  // file ends. Throws CFileException on a read error.
  void FillWindow();
  // Up to the window's bytes behind the position, cut at a zero, trimmed.
  std::string Remainder();
  bool ParseOpen(CGenNote& doc, std::string& message);
  // Reads the open source once for the check and goes back to its start;
  // false, with message set, on a fault.
  bool CheckWhole(std::string& message);
  // Why marker was not found behind prev: "" when it is not in the source.
  std::string WhyNotFound(const std::string& prev, const std::string& marker) const;
  // Whether the text behind the last marker runs past the window.
  std::string TailTooLong(const std::string& last) const;
  bool StoreQuoteFile(CGenNote& doc, const std::string& quotePath);

  CFile m_file;
  std::string m_path;
  std::string m_title;
  std::string m_subtitle;
  // Bytes read from the file that lie at and after the current position.
  std::vector<char> m_ahead;
  bool m_atEnd = false;
  bool m_readError = false;
  bool m_hasQuotations = false;
  // What the check found: each marker's line and offset, the source's
  // length up to its last non-blank byte.
  struct Seen {
    int line = 0;
    uint64_t offset = 0;
  };
  std::map<std::string, Seen> m_seen;
  uint64_t m_textEnd = 0;
};

// Removes leading and trailing blanks (space, tab, CR, LF, VT, FF).
std::string TrimBlanks(const std::string& text);
