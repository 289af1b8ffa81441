/*
 * Keeps six quotation-file slots (folder, file name, title) in machine-wide profile sections, and
 * the current slot number in the per-user profile. The current slot's file is read into m_document
 * through m_file, which stays open after a successful read. m_modified marks a list or index not
 * yet written, and the destructor and GetDailyQuote write it through Save. A failed load of the
 * current file is recorded once per path for TakeLoadFailure to hand out. AddFile and RemoveFile
 * change only the in-memory slots.
 */
#include "orrery/quotes/quote_list.h"

#include "orrery/app/settings_store.h"
#include "orrery/res/resource.h"
#include "platform/archive.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <filesystem>
#include <locale.h>

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kQuote = "Quote";
// Machine-wide strings of this many bytes or more (with the zero) do not read back.
constexpr size_t kMachineValueLimit = 150;

// Slots are numbered from 1 but sections from 0: slot 1 uses "QFile0" and slot 6 uses "QFile5".
std::string Section(int slot) { return "QFile" + std::to_string(slot - 1); }

std::string Untitled() {
  std::string text = LoadString(IDS_UNTITLED_QUOTE_FILE);
  // Falls back to the built-in English title when the resource string is empty.
  return text.empty() ? "Untitled Quotation File" : text;
}

// The next character of UTF-8 text, or the byte itself when it starts no
// valid sequence.
char32_t NextChar(const std::string& s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the sequence length: 0xxxxxxx is 1 byte, 110xxxxx is 2, 1110xxxx is 3 and
  // 11110xxx is 4, and anything else is 0. For example, 0xC3 >> 5 is 6, so the length is 2.
  const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A sequence that would run past the end of the string is treated as a stray byte.
  if (length > 1 && i + length <= s.size()) {
    // The mask keeps only the payload bits of the lead byte: for length 2, 0x7F >> 2 is 0x1F,
    // which keeps 5 bits.
    char32_t c = b & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      valid = valid && (t >> 6) == 2;
      c = (c << 6) | (t & 0x3F);
    }
    if (valid) {
      i += length;
      return c;
    }
  }
  ++i;
  // A stray byte maps above U+10FFFF, so a lone 0xC3 becomes 0x1100C3 and never equals the decoded
  // character U+00C3.
  return b < 0x80 ? b : 0x110000 + b;  // a stray byte matches only itself
}

// Case-insensitive comparison that folds whole characters, never parts of one.
bool SamePath(const std::string& a, const std::string& b) {
  // The locale is created once. If newlocale fails and returns 0, non-ASCII characters are
  // compared without folding.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  auto fold = [](char32_t c) -> char32_t {
    // ASCII letters are folded by hand, so they match without depending on the locale.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0x110000 || !utf8) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
  };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (fold(NextChar(a, i)) != fold(NextChar(b, j))) return false;
  // Both strings must be used up, so a path that is only a prefix of the other does not match.
  return i == a.size() && j == b.size();
}

// text cut to what the machine-wide profile reads back, never inside a
// UTF-8 character.
std::string Storable(std::string text) {
  // The limit counts the terminating zero, so at most 149 bytes are kept.
  if (text.size() < kMachineValueLimit) return text;
  // Cuts at byte 149 and steps back over continuation bytes (10xxxxxx). If a 2-byte character
  // starts at 148, end moves to 148 and the whole character is dropped.
  size_t end = kMachineValueLimit - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

bool ReadQuoteFile(CFile& file, const std::string& path, CGenNote& document) {
  // An empty path fails without opening anything. Other programs may read or write the file while
  // it is open.
  if (path.empty() || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  try {
    CArchive ar(&file, CArchive::load);
    document.Serialize(ar);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

CQuoteList::CQuoteList() {
  LoadList();
  // The index is read after the list so that LoadCurrentFile can resolve the slot's path. A
  // missing entry gives 0, meaning no slot.
  if (CWinApp* app = AfxGetApp()) m_current = app->GetProfileInt(kOptions, kQuote, 0);
  LoadCurrentFile();
}

CQuoteList::~CQuoteList() {
  if (m_modified) Save();
}

void CQuoteList::LoadList() {
  CSettingsApp* app = GetSettingsApp();
  // The transaction object lives across the reads of all six slots.
  CRegTransaction snapshot(HKEY_LOCAL_MACHINE, CRegTransaction::kRead);
  for (int slot = 1; slot <= kSlots; ++slot) {
    const std::string section = Section(slot);
    // Without a settings app every slot reads as empty.
    m_directories[slot - 1] = app ? app->GetMachineProfileString(section, "Path", "") : "";
    m_names[slot - 1] = app ? app->GetMachineProfileString(section, "File", "") : "";
    m_titles[slot - 1] = app ? app->GetMachineProfileString(section, "Title", "") : "";
  }
  m_modified = false;
}

bool CQuoteList::SaveList() {
  CSettingsApp* app = GetSettingsApp();
  bool written = app != nullptr;
  if (app) {
    CRegTransaction transaction(HKEY_LOCAL_MACHINE);
    // The && chain and the loop condition stop at the first failed write, so later values and
    // slots are not written.
    for (int slot = 1; slot <= kSlots && written; ++slot) {
      const std::string section = Section(slot);
      written = app->WriteMachineProfileString(section, "Path", m_directories[slot - 1]) &&
                app->WriteMachineProfileString(section, "File", m_names[slot - 1]) &&
                app->WriteMachineProfileString(section, "Title", m_titles[slot - 1]);
    }
    // Commits only when every write succeeded. If the transaction did not open, the result of the
    // writes alone stands.
    if (written && transaction.IsOpen()) written = transaction.Commit() == ERROR_SUCCESS;
  }
  // A failed write keeps the list modified, so the destructor or GetDailyQuote tries again.
  m_modified = !written;
  return written;
}

bool CQuoteList::SaveIndex() {
  CWinApp* app = AfxGetApp();
  return app && app->WriteProfileInt(kOptions, kQuote, m_current);
}

bool CQuoteList::Save() {
  // The index is written even when the list fails. SaveList has already set m_modified from its
  // own result, and a failed index write forces it back to true.
  const bool list = SaveList();
  const bool index = SaveIndex();
  if (!index) m_modified = true;
  return list && index;
}

bool CQuoteList::SetCurrent(int index) {
  // Only a different index marks the list modified, but the file is reloaded in either case.
  if (index != m_current) m_modified = true;
  m_current = index;
  return LoadCurrentFile();
}

bool CQuoteList::LoadCurrentFile() {
  // The previous file is closed first, because a successful read leaves m_file open.
  m_file.Close();
  const std::string path = GetFullPath(0);
  m_loaded = ReadQuoteFile(m_file, path, m_document);
  if (m_loaded) return true;
  // A failed read may have opened the file and partly filled the document, so both are reset.
  m_file.Close();
  m_document.Clear();
  // Each failing path is recorded once while the list lives, so the same broken slot is reported
  // only once. missing separates an absent file from one that is present but unreadable.
  if (!path.empty() &&
      std::find(m_toldFailures.begin(), m_toldFailures.end(), path) == m_toldFailures.end()) {
    m_toldFailures.push_back(path);
    m_failure = {path, !FileExists(path)};
  }
  return false;
}

CQuoteList::LoadFailure CQuoteList::TakeLoadFailure() {
  LoadFailure failure;
  // The swap leaves m_failure default, so a second call returns an empty path.
  std::swap(failure, m_failure);
  return failure;
}

bool CQuoteList::IsMissing(int index) const {
  const std::string path = GetFullPath(index);
  return InRange(index) && !path.empty() && !FileExists(path);
}

std::string CQuoteList::GetFullPath(int index) const {
  // With m_current at 0 (no slot), index stays 0, fails InRange and gives "".
  if (index == 0) index = m_current;
  if (!InRange(index) || m_names[index - 1].empty()) return {};
  return m_directories[index - 1] + m_names[index - 1];
}

std::string CQuoteList::GetTitle(int index) const {
  if (!InRange(index) || m_names[index - 1].empty()) return {};
  return m_titles[index - 1].empty() ? Untitled() : m_titles[index - 1];
}

std::string CQuoteList::GetCurrentTitle() const {
  if (m_current <= 0) return {};
  // While the named file cannot be loaded, the title stored in the slot stands in for the
  // document's title.
  if (!m_loaded && !GetFullPath(0).empty()) return GetTitle(m_current);
  const std::string title = m_document.GetTitle();
  return title.empty() ? Untitled() : title;
}

std::string CQuoteList::GetDailyQuote() {
  // Writes a pending list or index before the quotation is read.
  if (m_modified) Save();
  return m_document.GetDailyQuote();
}

int CQuoteList::AddFile(const std::string& path) {
  std::error_code ec;
  // The full path as the system names it: absolute, without "." or "..".
  const std::string full =
      path.empty() ? path : std::filesystem::absolute(path, ec).lexically_normal().string();
  const std::string directory = PathDirectory(full);
  const std::string name = PathFileName(full);
  // Parts of 150 bytes or more are refused, because the machine-wide profile would not read them
  // back.
  if (ec || name.empty() || directory.size() >= kMachineValueLimit ||
      name.size() >= kMachineValueLimit)
    return 0;
  CGenNote document;
  {
    // The CFile lives only for this trial read of the file's title.
    CFile file;
    if (!ReadQuoteFile(file, full, document)) return 0;
  }
  int slot = 1;
  while (slot <= kSlots && !m_names[slot - 1].empty() && !SamePath(GetFullPath(slot), full)) ++slot;
  // When all six slots hold other files, slot 6 is overwritten.
  if (slot > kSlots) slot = kSlots;
  m_directories[slot - 1] = directory;
  m_names[slot - 1] = name;
  m_titles[slot - 1] = Storable(document.GetTitle().empty() ? Untitled() : document.GetTitle());
  m_modified = true;
  return slot;
}

int CQuoteList::RemoveFile(int index) {
  if (!InRange(index)) return m_current;
  // Later slots move up: removing slot 2 copies 3 to 2, and so on through 6 to 5.
  for (int slot = index; slot < kSlots; ++slot) {
    m_directories[slot - 1] = m_directories[slot];
    m_names[slot - 1] = m_names[slot];
    m_titles[slot - 1] = m_titles[slot];
  }
  m_directories[kSlots - 1].clear();
  m_names[kSlots - 1].clear();
  m_titles[kSlots - 1].clear();
  m_modified = true;
  // If slot index is now empty, it was the last filled slot, so the previous one is returned
  // (removing slot 1 of one gives 0). Otherwise index now holds the next file. m_current itself is
  // not changed here.
  return m_names[index - 1].empty() ? index - 1 : index;
}
