/*
 * Gathers the days a sync looks at and finds those whose own text changed. OwnDayOf turns an
 * own-event UID back into a day and UidOf rebuilds it. AddNotedDays adds every day with notes.
 * PendingDays takes the days of both, strips foreign events' lines through OwnText and compares
 * the rest with the last synced state. SyncLock lets one sync of a folder run at a time.
 */
#include "lumen/sync/sync_days.h"

#include "lumen/ical/ical_export.h"
#include "lumen/ical/ical_text.h"
#include "lumen/sync/sync_plan.h"
#include "orrery/notes/note_store.h"
#include "orrery/notes/notes_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Every own-event UID must end exactly with this for OwnDayOf to accept it.
constexpr const char* kUidDomain = "@lumen-almanac.example";
constexpr unsigned kLockFileMode = 0600;

}  // namespace

void AddNotedDays(const CNoteStore& store, std::set<ImportDay>& days) {
  for (int year : store.GetNoteYears()) {
    // Years without a valid 1 January are skipped. Slots like 30 February fail IsValid and are
    // never added.
    if (!CDateTime(year, 1, 1).IsValid()) continue;
    const CUseNote notes = store.GetYearNotes(year);
    for (int month = 1; month <= 12; ++month)
      for (int d = 1; d <= CMonth::kDays; ++d)
        if (CDateTime(year, month, d).IsValid() &&
            !notes.GetMonthRecord(month - 1).GetDayText(d).empty())
          days.insert({false, CDateTime(year, month, d)});
  }
  const CUseNote& annual = store.GetAnnualNotes();
  for (int month = 1; month <= 12; ++month)
    for (int d = 1; d <= CMonth::kDays; ++d)
      if (CDateTime(kAnnualYear, month, d).IsValid() &&
          !annual.GetMonthRecord(month - 1).GetDayText(d).empty())
        days.insert({true, CDateTime(kAnnualYear, month, d)});
}

bool OwnDayOf(const std::string& uid, const std::string& id, ImportDay* day) {
  const std::string prefix = id + "-";
  if (uid.rfind(prefix, 0) != 0) return false;
  const std::string rest = uid.substr(prefix.size());
  int y = 0, m = 0, d = 0;
  // With id "cal", "cal-20270115-dated@lumen-almanac.example" leaves an 8-digit date plus the
  // suffix and gives 2027-01-15. "cal-0501-annual@lumen-almanac.example" gives 1 May of
  // kAnnualYear.
  if (rest.size() == 8 + std::strlen("-dated") + std::strlen(kUidDomain) &&
      rest.substr(8) == std::string("-dated") + kUidDomain &&
      std::sscanf(rest.c_str(), "%4d%2d%2d", &y, &m, &d) == 3) {
    *day = {false, CDateTime(y, m, d)};
  } else if (rest.size() == 4 + std::strlen("-annual") + std::strlen(kUidDomain) &&
             rest.substr(4) == std::string("-annual") + kUidDomain &&
             std::sscanf(rest.c_str(), "%2d%2d", &m, &d) == 2) {
    *day = {true, CDateTime(kAnnualYear, m, d)};
  } else {
    return false;
  }
  // Years below 100 are rejected, so digits like 00990101 are not taken as a day.
  return day->date.IsValid() && day->date.GetYear() >= 100;
}

std::string UidOf(const ImportDay& day, const std::string& id) {
  return day.annual ? AnnualUid(id, day.date.GetMonth(), day.date.GetDay())
                    : DatedUid(id, day.date);
}

std::string DayName(const ImportDay& day) {
  return day.annual ? "annual " + day.date.Format("%m-%d") : day.date.Format("%Y-%m-%d");
}

std::map<CDateTime, YearReminders> AnnualReminders(const CNoteStore& store) {
  std::map<CDateTime, YearReminders> reminders;
  const CUseNote& annual = store.GetAnnualNotes();
  for (int year : store.GetNoteYears()) {
    if (!CDateTime(year, 1, 1).IsValid()) continue;
    const CUseNote notes = store.GetYearNotes(year);
    for (int month = 1; month <= 12; ++month) {
      const CMonth& dated = notes.GetMonthRecord(month - 1);
      // A dated day counts only when its value is nonzero, its own first line is empty, and the
      // annual note for that month and day has text. It is filed under that day in kAnnualYear.
      for (int d = 1; d <= CMonth::kDays; ++d)
        if (dated.GetDayValue(d) != 0 && FirstLine(dated.GetDayText(d)).empty() &&
            CDateTime(year, month, d).IsValid() &&
            !FirstLine(annual.GetMonthRecord(month - 1).GetDayText(d)).empty())
          reminders[CDateTime(kAnnualYear, month, d)].insert(CDateTime(year, month, d));
    }
  }
  return reminders;
}

CDateTime StoreDate(const ImportDay& day, const CDateTime& today) {
  if (!day.annual) return day.date;
  const CDateTime here(today.GetYear(), day.date.GetMonth(), day.date.GetDay());
  // An annual 29 February has no date in a non-leap year, so it keeps its kAnnualYear date.
  return here.IsValid() ? here : day.date;
}

std::vector<std::string> PendingDays(CNoteStore& store, const SyncState& state,
                                     const std::string& id, const CDateTime& today) {
  std::map<ImportDay, std::vector<std::string>> foreign;
  // Foreign lines per day are removed from the text, so only the notes' own lines are compared.
  for (const ImportRecord& r : state.records) foreign[r.day].push_back(r.text);
  std::set<ImportDay> days;
  for (const auto& [uid, own] : state.own) {
    ImportDay day;
    if (OwnDayOf(uid, id, &day)) days.insert(day);
  }
  AddNotedDays(store, days);
  const std::map<CDateTime, YearReminders> reminders = AnnualReminders(store);
  std::vector<std::string> pending;
  for (const ImportDay& day : days) {
    store.SetDate(StoreDate(day, today));
    const std::string text = day.annual ? store.GetAnnualText() : store.GetDatedText();
    const auto base = state.own.find(UidOf(day, id));
    // A day never synced compares against an empty Own, so any own text makes it pending.
    const SyncState::Own synced = base == state.own.end() ? SyncState::Own() : base->second;
    const auto flags = reminders.find(day.date);
    const YearReminders local =
        day.annual && flags != reminders.end() ? flags->second : YearReminders();
    const std::string own = OwnText(text, foreign[day]);
    // Reminder sets matter only for annual days with own text.
    if (own != synced.text || (!own.empty() && day.annual && local != synced.reminders))
      pending.push_back(DayName(day));
  }
  return pending;
}

SyncLock::SyncLock(const std::string& dir) {
  const NotesFolder folder(dir);
  if (!folder.IsOpen()) return;
  // O_NOFOLLOW refuses a symlink in the lock file's place. On any failure m_fd stays negative and
  // no lock is held.
  m_fd = openat(folder.Descriptor(), ".sync.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                kLockFileMode);
  if (m_fd < 0) return;
  // A zero start and length lock the whole file.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Waits for the lock and retries only when a signal interrupts the wait.
  while (fcntl(m_fd, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
  }
}

SyncLock::~SyncLock() {
  // Closing the descriptor releases the lock.
  if (m_fd >= 0) close(m_fd);
}
