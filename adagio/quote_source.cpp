/*
 * Turns a plain-text quotation source into a CGenNote document and stores it as the .day file
 * beside the source. CheckWhole first scans the whole open file once for UTF-8, line numbers and
 * marker positions, then rewinds; FindMarker then takes the markers in order (title, subtitle,
 * each day of a leap year, the optional default) through a window of at most kWindow bytes,
 * keeping the text before each one. The open file, the window with its end and error flags, and
 * the marker map m_seen are shared by these steps, and WhyNotFound and TailTooLong use m_seen to
 * explain a failed search.
 */
#include "adagio/quote_source.h"

#include "adagio/res/resource.h"
#include "adagio/res/strings.h"
#include "platform/archive.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kNotFound = " not found\r\n";
constexpr const char* kCouldNotGenerate = " Could not generate quote file\r\n";
constexpr const char* kGenerated = "The quote file has been generated:\r\n";
constexpr const char* kNoQuotations =
    "Warning: the source holds no quotations; Orrery will show none from this file.";
// CheckWhole reads the source 64 KiB at a time.
constexpr size_t kChunk = 1 << 16;
constexpr int kSlots = 366;  // days of the leap year the slots are laid on
// 1996 is a leap year, so the layout has a slot for Feb 29 and the slots run from Jan 1 to Dec 31
// of it.
constexpr int kLayoutYear = 1996;

// A fixed ASCII set, so no byte of a multi-byte UTF-8 character counts as blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The bytes up to the first zero, trimmed.
std::string TextOf(const char* data, size_t size) {
  // Example: the bytes "  Hi\0rest" give "Hi".
  const char* end = std::find(data, data + size, '\0');
  return TrimBlanks(std::string(data, end));
}

// The text goes into the slot of the document's current month and day, so the caller must call
// SetDate first.
void StoreSlot(CGenNote& doc, const std::string& text) {
  doc.GetMonth(doc.GetCurrentMonthIndex())
      .SetDayText(doc.GetCurrentDay(), CGenNote::Scramble(text));
}

// Opens the source for reading with exclusive access (a regular file only:
// the file layer refuses pipes and devices).
bool OpenExclusive(CFile& file, const std::string& path, CFileException::Cause* cause) {
  return file.Open(path, CFile::modeRead | CFile::shareExclusive, cause);
}

// Checks UTF-8 a byte at a time (well-formed sequences only: no overlong
// forms, surrogates or values past U+10FFFF).
class Utf8Check {
public:
  // A continuation byte must lie in [m_lo, m_hi]; only the first one after a lead byte has a
  // narrowed range, after which the range resets to 0x80-0xBF. Example: C3 A9 passes, since A9
  // lies within 0x80-0xBF.
  bool Take(unsigned char b) {
    if (m_need > 0) {
      if (b < m_lo || b > m_hi) return false;
      --m_need;
      m_lo = 0x80;
      m_hi = 0xBF;
      return true;
    }
    if (b < 0x80) return true;
    if (b >= 0xC2 && b <= 0xDF) return Expect(1, 0x80, 0xBF);
    // The narrowed first ranges reject overlong forms after E0 and F0, surrogates after ED, and
    // values past U+10FFFF after F4.
    if (b == 0xE0) return Expect(2, 0xA0, 0xBF);
    if (b == 0xED) return Expect(2, 0x80, 0x9F);
    if (b >= 0xE1 && b <= 0xEF) return Expect(2, 0x80, 0xBF);
    if (b == 0xF0) return Expect(3, 0x90, 0xBF);
    if (b >= 0xF1 && b <= 0xF3) return Expect(3, 0x80, 0xBF);
    if (b == 0xF4) return Expect(3, 0x80, 0x8F);
    // C0, C1, F5-FF and a continuation byte with no lead byte never start a character.
    return false;
  }
  bool Complete() const { return m_need == 0; }

private:
  bool Expect(int need, unsigned char lo, unsigned char hi) {
    m_need = need;
    m_lo = lo;
    m_hi = hi;
    return true;
  }
  int m_need = 0;
  unsigned char m_lo = 0x80, m_hi = 0xBF;
};

// The markers of a source, in their order.
std::vector<std::string> AllMarkers() {
  // 369 markers in all: title, subtitle, the 366 dates, then the default.
  std::vector<std::string> markers{CQuoteSource::kTitleMarker, CQuoteSource::kSubtitleMarker};
  CDateTime date(kLayoutYear, 1, 1);
  for (int slot = 0; slot < kSlots; ++slot, date = date.AddDays(1))
    markers.push_back(CQuoteSource::DateMarker(date));
  markers.push_back(CQuoteSource::kDefaultMarker);
  return markers;
}

std::string LineText(int line) { return "line " + std::to_string(line) + ": "; }

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  // A quotation file that does not exist yet sets ec, so it counts as a different file.
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

// An empty or all-blank text gives "".
std::string TrimBlanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

CQuoteSource::CQuoteSource(std::string path) : m_path(std::move(path)) {}

std::string CQuoteSource::DateMarker(const CDateTime& date) {
  return date.Format("{*** %b %d ***}");
}

std::string CQuoteSource::QuoteFileName(const std::string& sourcePath) {
  // Only a dot inside the file name starts an extension, not one in a folder.
  const size_t slash = sourcePath.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = sourcePath.find_last_of('.');
  // Example: "/home/a.b/notes" gives "/home/a.b/notes.day", and "/q/s.txt" gives "/q/s.day".
  if (dot == std::string::npos || dot < nameStart) return sourcePath + ".day";
  return sourcePath.substr(0, dot) + ".day";
}

bool CQuoteSource::OpenSource() {
  // Empties the window, so that no bytes from an earlier read carry over.
  m_ahead.clear();
  m_atEnd = false;
  m_readError = false;
  CFileException::Cause cause = CFileException::none;
  return OpenExclusive(m_file, m_path, &cause);
}

void CQuoteSource::CloseSource() {
  m_file.Close();
  m_ahead.clear();
  m_atEnd = false;
}

bool CQuoteSource::CheckSource(bool createIfMissing) {
  CFileException::Cause cause = CFileException::none;
  // The check passes only when the file can be opened with exclusive access; it is closed again at
  // once.
  if (OpenExclusive(m_file, m_path, &cause)) {
    m_file.Close();
    return true;
  }
  // Only a missing file is created; a locked or unreadable file stays a failure.
  if (cause == CFileException::fileNotFound && createIfMissing) return CreateTemplate();
  return false;
}

bool CQuoteSource::CreateTemplate() {
  // Every marker in order, each followed by an empty line, so the template parses with no
  // quotations.
  std::string text = kTitleMarker;
  text += "\r\n\r\n";
  text += kSubtitleMarker;
  CDateTime date(kLayoutYear, 1, 1);
  for (int day = 0; day < kSlots; ++day, date = date.AddDays(1)) {
    text += "\r\n\r\n";
    text += DateMarker(date);
  }
  text += "\r\n\r\n";

  CFile file;
  if (!file.Open(m_path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
    return false;
  try {
    file.Write(text.data(), text.size());
  } catch (const CFileException&) {
    file.Close();
    std::remove(m_path.c_str());  // a half-written source is of no use
    return false;
  }
  return true;
}

bool CQuoteSource::ReadTitles() {
  m_title.clear();
  m_subtitle.clear();
  if (!OpenSource()) return false;
  std::string before;
  std::string title;
  std::string subtitle;
  // Only blanks may stand before the title marker; the title is the text up to the subtitle
  // marker, and the subtitle is the text up to the first date marker.
  const bool ok = FindMarker(kTitleMarker, &before) && before.empty() &&
                  FindMarker(kSubtitleMarker, &title) &&
                  FindMarker(DateMarker(CDateTime(kLayoutYear, 1, 1)), &subtitle) && !m_readError;
  CloseSource();
  if (!ok) return false;
  // An empty title or subtitle shows as kUntitled or kNoSubtitle rather than as nothing.
  m_title = title.empty() ? kUntitled : title;
  m_subtitle = subtitle.empty() ? kNoSubtitle : subtitle;
  return true;
}

void CQuoteSource::FillWindow() {
  // Tops the window up to kWindow bytes; a short read, including one cut off by an exception, sets
  // m_atEnd, so later calls read nothing more.
  while (!m_atEnd && m_ahead.size() < kWindow) {
    const size_t have = m_ahead.size();
    m_ahead.resize(kWindow);
    size_t got = 0;
    try {
      got = m_file.Read(m_ahead.data() + have, kWindow - have);
    } catch (const CFileException&) {
      m_readError = true;  // what was read stays; the data ends here
    }
    m_ahead.resize(have + got);
    if (got < kWindow - have) m_atEnd = true;
  }
}

bool CQuoteSource::FindMarker(const std::string& marker, std::string* text) {
  if (text) text->clear();
  if (!m_file.IsOpen()) return false;
  FillWindow();
  // Only the first kWindow bytes are searched, so a marker further on is not found even when the
  // file holds it.
  const size_t n = std::min(m_ahead.size(), kWindow);
  const size_t at = std::string_view(m_ahead.data(), n).find(marker);
  if (at == std::string_view::npos) return false;
  if (text) *text = TextOf(m_ahead.data(), at);
  // Consumes both the text and the marker, so the next search starts right after it.
  m_ahead.erase(m_ahead.begin(), m_ahead.begin() + static_cast<std::ptrdiff_t>(at + marker.size()));
  return true;
}

std::string CQuoteSource::Remainder() {
  FillWindow();
  // The text after the last marker, also capped at kWindow bytes and cut off at a zero byte.
  return TextOf(m_ahead.data(), std::min(m_ahead.size(), kWindow));
}

bool CQuoteSource::Parse(CGenNote& doc, std::string& message) {
  // A file that is already open stays open; otherwise Parse opens it and closes it around the
  // parse.
  if (m_file.IsOpen()) return ParseOpen(doc, message);
  if (!OpenSource()) {
    message = AdagioString(IDS_SOURCE_INACCESSIBLE);
    return false;
  }
  const bool ok = ParseOpen(doc, message);
  CloseSource();
  return ok;
}

bool CQuoteSource::CheckWhole(std::string& message) {
  m_seen.clear();
  m_textEnd = 0;
  static const std::vector<std::string> all = AllMarkers();
  static const std::set<std::string> markers(all.begin(), all.end());
  constexpr size_t kLongest = 23;  // "{*** DEFAULT QUOTE ***}"
  Utf8Check utf8;
  int line = 1;
  int utf8Line = 1;   // where the character being checked began
  uint64_t base = 0;  // the source's offset of buffer[0]
  std::string buffer;
  size_t scanned = 0;  // bytes of buffer already checked
  std::vector<char> chunk(kChunk);
  for (;;) {
    size_t got = 0;
    try {
      got = m_file.Read(chunk.data(), chunk.size());
    } catch (const CFileException&) {
      message = AdagioString(IDS_SOURCE_INACCESSIBLE);
      return false;
    }
    buffer.append(chunk.data(), got);
    const bool atEnd = got == 0;
    // Each byte once: its line, UTF-8, the markers that start there.
    const size_t limit = atEnd ? buffer.size() : buffer.size() - std::min(buffer.size(), kLongest);
    for (; scanned < limit; ++scanned) {
      const auto b = static_cast<unsigned char>(buffer[scanned]);
      // The line is recorded when a new character starts, so an error names the line where the bad
      // sequence began.
      if (utf8.Complete()) utf8Line = line;
      if (!utf8.Take(b)) {
        message = LineText(utf8Line) +
                  "the source is not UTF-8 text; save it as UTF-8 (Unicode) and generate again";
        return false;
      }
      // m_textEnd becomes the source offset just past the last non-blank byte, which TailTooLong
      // later compares with the window.
      if (!IsBlank(static_cast<char>(b))) m_textEnd = base + scanned + 1;
      if (b == '\n') ++line;
      // Only bytes starting "{*** " are candidates; each candidate length is tried against the set
      // of exact markers, shortest first.
      if (b != '{' || buffer.compare(scanned, 5, "{*** ") != 0) continue;
      for (const size_t length : {size_t{16}, size_t{18}, size_t{21}, kLongest}) {
        const std::string marker = buffer.substr(scanned, length);
        if (!markers.count(marker)) continue;
        // m_seen keeps the first line and source offset of each marker; finding the same marker
        // again fails the check.
        const auto [it, fresh] = m_seen.emplace(marker, Seen{line, base + scanned});
        if (!fresh) {
          message = LineText(line) + marker + " appears a second time (first on line " +
                    std::to_string(it->second.line) + ")";
          return false;
        }
        break;
      }
    }
    if (atEnd) break;
    // Drops the checked bytes and keeps the unscanned tail, with base holding the source offset of
    // buffer[0].
    buffer.erase(0, scanned);
    base += scanned;
    scanned = 0;
  }
  // A file that ends inside a multi-byte character fails as well.
  if (!utf8.Complete()) {
    message = LineText(utf8Line) +
              "the source is not UTF-8 text; save it as UTF-8 (Unicode) and generate again";
    return false;
  }
  try {
    // Rewinds and empties the window so that the marker search starts at byte 0.
    m_file.SeekToBegin();
  } catch (const CFileException&) {
    message = AdagioString(IDS_SOURCE_INACCESSIBLE);
    return false;
  }
  m_ahead.clear();
  m_atEnd = false;
  return true;
}

// Explains a failed search for marker after prev from the positions CheckWhole recorded. It
// returns "" when the marker is nowhere in the source, so the caller reports "not found"; a
// too-deep marker when no earlier one was found; wrong order when the marker starts before prev
// ends; otherwise text that is too long. Example with kWindow W: prev ends at offset 100 and the
// marker starts at 100 + W, giving W bytes where at most W minus the marker's length fit.
std::string CQuoteSource::WhyNotFound(const std::string& prev, const std::string& marker) const {
  const auto next = m_seen.find(marker);
  if (next == m_seen.end()) return "";
  const auto before = m_seen.find(prev);
  if (prev.empty() || before == m_seen.end()) {
    return LineText(next->second.line) + marker + " stands more than " +
           std::to_string(kWindow - marker.size()) + " bytes into the source";
  }
  const uint64_t start = before->second.offset + prev.size();
  if (next->second.offset < start)
    return LineText(next->second.line) + marker + " stands before " + prev + " (line " +
           std::to_string(before->second.line) + ")";
  return LineText(before->second.line) + "the text under " + prev + " is too long (" +
         std::to_string(next->second.offset - start) + " bytes; at most " +
         std::to_string(kWindow - marker.size()) + " fit before " + marker + ", line " +
         std::to_string(next->second.line) + ")";
}

std::string CQuoteSource::TailTooLong(const std::string& last) const {
  const auto at = m_seen.find(last);
  if (at == m_seen.end()) return "";
  const uint64_t start = at->second.offset + last.size();
  // The window's text ends at a zero byte: what follows it is not read.
  const size_t n = std::min(m_ahead.size(), kWindow);
  // There is nothing to report when the text after the last marker ends within kWindow bytes, or
  // when a zero byte in the window already cuts off what is read.
  if (m_textEnd <= start + kWindow || std::find(m_ahead.begin(), m_ahead.begin() + n, '\0') !=
                                          m_ahead.begin() + static_cast<std::ptrdiff_t>(n))
    return "";
  return LineText(at->second.line) + "the text under " + last + " is too long (" +
         std::to_string(m_textEnd - start) + " bytes; at most " + std::to_string(kWindow) + ")";
}

bool CQuoteSource::ParseOpen(CGenNote& doc, std::string& message) {
  doc.Clear();
  message.clear();
  m_hasQuotations = false;
  if (!CheckWhole(message)) {
    message += "\r\n";
    return false;
  }
  // cycle counts the slots up to the last one that has text, and stays 1 when every slot is empty.
  int cycle = 1;
  CDateTime date(kLayoutYear, 1, 1);
  std::string text;
  std::string prev;
  auto missing = [&](const std::string& marker) {
    // A source that could not be read to its end is reported as such.
    if (m_readError) {
      message = AdagioString(IDS_SOURCE_INACCESSIBLE);
    } else {
      const std::string why = WhyNotFound(prev, marker);
      message = why.empty() ? marker + kNotFound : why + "\r\n";
    }
    return false;
  };
  // Each marker that is found is kept in prev, so WhyNotFound can name the marker before a missing
  // one.
  auto find = [&](const std::string& marker, std::string* found) {
    if (!FindMarker(marker, found)) return false;
    prev = marker;
    return true;
  };

  if (!find(kTitleMarker, &text)) return missing(kTitleMarker);
  if (!find(kSubtitleMarker, &text)) return missing(kSubtitleMarker);
  // The text before the subtitle marker is the title; the text before the first date marker is the
  // subtitle.
  doc.SetTitle(text);
  std::string marker = DateMarker(date);
  if (!find(marker, &text)) return missing(marker);
  doc.SetSubtitle(text);

  // Each pass stores the text under the current date, which ends at the next date's marker, in
  // that date's slot. Example: if the last quotation stands under Jan 10, slot 9 stores it and
  // cycle becomes 10.
  for (int slot = 0; slot < kSlots - 1; ++slot) {
    doc.SetDate(date);
    date = date.AddDays(1);
    marker = DateMarker(date);
    if (!find(marker, &text)) return missing(marker);
    StoreSlot(doc, text);
    if (!text.empty()) cycle = slot + 1;
    m_hasQuotations = m_hasQuotations || !text.empty();
  }

  // The last slot's text ends at the default marker, or runs to the end.
  doc.SetDate(date);
  // The default marker is optional; without it, the last slot's text runs to the end of the
  // source.
  const bool hasDefault = FindMarker(kDefaultMarker, &text);
  if (hasDefault) {
    StoreSlot(doc, text);
    if (!text.empty()) cycle = kSlots;
    m_hasQuotations = m_hasQuotations || !text.empty();
  } else if (const std::string why = WhyNotFound(prev, kDefaultMarker); !why.empty()) {
    message = why + "\r\n";  // there, but out of reach
    return false;
  }
  const std::string rest = Remainder();
  if (m_readError) {
    message = AdagioString(IDS_SOURCE_INACCESSIBLE);
    return false;
  }
  // The tail is measured from the default marker when there is one, otherwise from the last date
  // marker.
  if (const std::string why = TailTooLong(hasDefault ? kDefaultMarker : prev); !why.empty()) {
    message = why + "\r\n";
    return false;
  }
  m_hasQuotations = m_hasQuotations || !rest.empty();
  // After a default marker the tail is the default quotation; without one it belongs to the last
  // slot.
  if (hasDefault)
    doc.SetDefaultQuote(rest);
  else
    StoreSlot(doc, rest);
  // Any text in the tail, a default quotation included, makes the cycle span all 366 slots.
  if (!rest.empty()) cycle = kSlots;
  doc.SetCycleLength(cycle);
  return true;
}

bool CQuoteSource::Generate(std::string& message) {
  std::string warning;
  const bool ok = Generate(message, &warning);
  // A warning is added to the message on a line of its own.
  if (!warning.empty()) message += "\r\n" + warning;
  return ok;
}

bool CQuoteSource::Generate(std::string& message, std::string* warning) {
  message.clear();
  if (warning) warning->clear();
  if (!OpenSource()) {
    message = AdagioString(IDS_SOURCE_INACCESSIBLE) + kCouldNotGenerate;
    return false;
  }
  CGenNote doc;
  const bool parsed = ParseOpen(doc, message);
  CloseSource();
  if (!parsed) {
    message += kCouldNotGenerate;
    return false;
  }

  const std::string quotePath = QuoteFileName(m_path);
  // A source already named *.day would be overwritten by its own output.
  if (SameFile(quotePath, m_path) || !StoreQuoteFile(doc, quotePath)) {
    message = AdagioString(IDS_QUOTE_FILE_INACCESSIBLE);
    return false;
  }
  message = kGenerated + quotePath;
  // The warning is set only on success, when all the slots and the tail were empty.
  if (!m_hasQuotations && warning) *warning = kNoQuotations;
  return true;
}

// Holds the quotation file exclusively (which fails while another program,
// such as Orrery, has it open), writes the document to a file beside it and
// renames that over it, so a failure at any point leaves the old file whole.
bool CQuoteSource::StoreQuoteFile(CGenNote& doc, const std::string& name) {
  // A link is followed, so that the file it names is the one replaced.
  std::error_code ec;
  // canonical fails for a file not made yet, and the given name is used then.
  const std::filesystem::path target = std::filesystem::canonical(name, ec);
  const std::string quotePath = ec ? name : target.string();
  const bool existed = FileExists(quotePath);
  struct stat oldStat {};
  // The old file's mode is read before it is replaced, so it can be copied to the new file.
  const bool haveMode = existed && stat(quotePath.c_str(), &oldStat) == 0;

  CFile hold;
  // modeCreate with modeNoTruncate makes the file if it is missing, without emptying an existing
  // one while it is held.
  if (!hold.Open(quotePath, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                CFile::shareExclusive))
    return false;
  // A short name, so that it fits wherever the quotation file's name does;
  // unguessable and made new (never through a link), so that no file
  // planted beside the quotation file is written. Quotation files are
  // shared: the umask alone decides who may read a new one.
  CFile out;
  if (!out.CreateUnique(PathDirectory(quotePath) + ".quote-", 0666)) {
    // Only a file this call created is removed; an existing quotation file is left as it was.
    if (!existed) std::remove(quotePath.c_str());
    return false;
  }
  const std::string tempPath = out.GetFilePath();
  // Removes the partly written temporary file and, as above, any quotation file this call created.
  auto fail = [&] {
    out.Close();
    std::remove(tempPath.c_str());
    if (!existed) std::remove(quotePath.c_str());
    return false;
  };

  try {
    CArchive ar(&out, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
    out.Flush();
  } catch (const CFileException&) {
    return fail();
  } catch (const CArchiveException&) {
    return fail();
  }
  out.Close();
  // Gives the new file the old file's permission bits; a new quotation file keeps the bits
  // CreateUnique gave it.
  if (haveMode) chmod(tempPath.c_str(), oldStat.st_mode & 07777);
  // rename replaces the quotation file in one step; if it fails, the old file stays.
  if (std::rename(tempPath.c_str(), quotePath.c_str()) != 0) return fail();
  return true;
}
