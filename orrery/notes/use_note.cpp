/*
 * Holds one year of notes as twelve month records, January first, next to a second set holding
 * what the file held at the last read or save. SetDate picks the month and day that the day
 * accessors address, and day 0 in those calls means that current day. IsModified compares the two
 * sets, and a failed save forces it true through m_unsaved. MergeUnder merges the notes as they
 * are now with a fresh disk copy, using the stored set as the common base. Serialize loads the
 * months, converts non-UTF-8 texts, and then makes the loaded months the stored set.
 */
#include "orrery/notes/use_note.h"

#include "orrery/notes/line_merge.h"
#include "platform/charset.h"

namespace {

// Compares every day, 1 through kDays, by both text and value, and returns false at the first
// difference.
bool SameMonth(const CMonth& a, const CMonth& b) {
  for (int day = 1; day <= CMonth::kDays; ++day)
    if (a.GetDayText(day) != b.GetDayText(day) || a.GetDayValue(day) != b.GetDayValue(day))
      return false;
  return true;
}

}  // namespace

CUseNote::CUseNote() { SetDate(CDateTime::GetCurrentTime()); }

bool CUseNote::SetDate(const CDateTime& date) {
  if (!date.IsValid()) return false;
  // CDateTime months run 1..12 and the array is indexed 0..11, so March (3) selects m_months[2].
  m_month = date.GetMonth() - 1;
  m_day = date.GetDay();
  return true;
}

// Day(0) resolves to m_day, so after SetDate of 5 March, GetDayText() reads day 5 of m_months[2].
std::string CUseNote::GetDayText(int day) const { return m_months[m_month].GetDayText(Day(day)); }

void CUseNote::SetDayText(const std::string& text, int day) {
  m_months[m_month].SetDayText(Day(day), text);
}

int32_t CUseNote::GetDayValue(int day) const { return m_months[m_month].GetDayValue(Day(day)); }

void CUseNote::SetDayValue(int32_t value, int day) {
  m_months[m_month].SetDayValue(Day(day), value);
}

void CUseNote::ClearAll() {
  for (int m = 0; m < 12; ++m) {
    m_months[m].Clear();
    m_stored[m].Clear();
  }
  // Both sets are cleared, so they still match each other and IsModified reports false.
  m_unsaved = false;
}

bool CUseNote::IsModified() const {
  // A failed save counts as modified even when every day equals the stored copy.
  if (m_unsaved) return true;
  for (int m = 0; m < 12; ++m)
    if (!SameMonth(m_months[m], m_stored[m])) return true;
  return false;
}

bool CUseNote::IsTextChanged(int month, int day) const {
  return m_months[month].GetDayText(day) != m_stored[month].GetDayText(day);
}

bool CUseNote::IsValueChanged(int month, int day) const {
  return m_months[month].GetDayValue(day) != m_stored[month].GetDayValue(day);
}

void CUseNote::MergeUnder(const CUseNote& disk) {
  for (int m = 0; m < 12; ++m) {
    // Starting from disk's month means that any day not changed here takes disk's text and value.
    CMonth merged = disk.m_months[m];
    for (int day = 1; day <= CMonth::kDays; ++day) {
      // Three-way merge: the stored text is the common base, the current text is this side, and
      // disk's text is the other side.
      if (IsTextChanged(m, day))
        merged.SetDayText(day, MergeLines(m_stored[m].GetDayText(day), m_months[m].GetDayText(day),
                                          disk.m_months[m].GetDayText(day)));
      if (IsValueChanged(m, day)) merged.SetDayValue(day, m_months[m].GetDayValue(day));
    }
    m_months[m] = merged;
    // Disk becomes the new base, so later change checks compare against what the file holds now.
    m_stored[m] = disk.m_months[m];
  }
}

void CUseNote::MarkStored() {
  for (int m = 0; m < 12; ++m) m_stored[m] = m_months[m];
  m_unsaved = false;
}

void CUseNote::DiscardChanges() {
  for (int m = 0; m < 12; ++m) m_months[m] = m_stored[m];
  m_unsaved = false;
}

bool CUseNote::IsEmpty() const {
  for (const CMonth& month : m_months)
    for (int day = 1; day <= CMonth::kDays; ++day)
      if (!month.GetDayText(day).empty() || month.GetDayValue(day) != 0) return false;
  return true;
}

bool CUseNote::SameDays(const CUseNote& other) const {
  for (int m = 0; m < 12; ++m)
    if (!SameMonth(m_months[m], other.m_months[m])) return false;
  return true;
}

void CUseNote::ReadStoredTexts(CMonth& month) {
  for (int day = 1; day <= CMonth::kDays; ++day) {
    const std::string text = month.GetDayText(day);
    // Texts that are already valid UTF-8 are left as they are, and only the rest are converted.
    if (!IsValidUtf8(text)) month.SetDayText(day, StoredTextToUtf8(text));
  }
}

void CUseNote::Serialize(CArchive& ar) {
  for (CMonth& month : m_months) {
    month.Serialize(ar);
    if (ar.IsLoading()) ReadStoredTexts(month);
  }
  // The copy runs after all twelve months are loaded and converted, so converted texts count as
  // stored and not as changes.
  if (ar.IsLoading())
    for (int m = 0; m < 12; ++m) m_stored[m] = m_months[m];
  m_unsaved = false;
}
