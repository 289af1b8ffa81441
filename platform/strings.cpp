/*
 * Looks up numbered texts through the running application's string table, and compares names with
 * ASCII-only case folding. LoadString goes from the application to its table to the entry, and any
 * missing step gives an empty string. EqualsNoCase and LessNoCase both fold through FoldCase, so
 * names that compare equal also never sort apart.
 */
#include "platform/strings.h"

#include "platform/winapp.h"

#include <algorithm>

const char* CStringTable::Find(unsigned id) const {
  // Linear scan; when ids repeat, the first matching entry wins.
  for (size_t i = 0; i < m_count; ++i)
    if (m_entries[i].id == id) return m_entries[i].text;
  return nullptr;
}

std::string LoadString(unsigned id) {
  const CWinApp* app = AfxGetApp();
  const CStringTable* table = app ? app->GetStringTable() : nullptr;
  const char* text = table ? table->Find(id) : nullptr;
  return text ? text : "";
}

namespace {
unsigned char FoldCase(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Only 'A'..'Z' change; bytes of 0x80 and above pass through as they are, so non-ASCII letters
  // never fold.
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool LessNoCase::operator()(std::string_view a, std::string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y;
  }
  // With equal folded prefixes the shorter name sorts first, e.g. "ab" before "AbC".
  return a.size() < b.size();
}
