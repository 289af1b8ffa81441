// The days a sync of the notes looks at: the notes' own events by their
// UIDs, the days that hold notes, those changed since the last sync, and
// the lock that lets one sync of a notes folder run at a time.
#pragma once

#include "lumen/ical/import_plan.h"
#include "lumen/sync/sync_plan.h"
#include "lumen/sync/sync_state.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CNoteStore;

// The day of one of the notes' own events, by its UID; id is the
// calendar identifier of the UIDs (lumen export ical's).
bool OwnDayOf(const std::string& uid, const std::string& id, ImportDay* day);
std::string UidOf(const ImportDay& day, const std::string& id);
// "2027-01-15", "annual 05-01".
std::string DayName(const ImportDay& day);
// Adds the days of store that hold notes, dated and annual, to days.
void AddNotedDays(const CNoteStore& store, std::set<ImportDay>& days);
// The year reminders of each annual day with notes (YearReminders), by its
// day in kAnnualYear.
std::map<CDateTime, YearReminders> AnnualReminders(const CNoteStore& store);
// The store's date of a day: an annual day in today's year where it has one.
CDateTime StoreDate(const ImportDay& day, const CDateTime& today);
// The names of the days whose own text differs from the one last synced.
std::vector<std::string> PendingDays(CNoteStore& store, const SyncState& state,
                                     const std::string& id, const CDateTime& today);

// One sync of a notes folder at a time: another waits for it (Orrery's and
// the user's at once would both send what the other is sending). An
// open-file-description lock on ".sync.lock" in the folder, released by the
// system when its holder ends however it ends. Where it cannot be opened
// (a read-only folder), the sync goes on without it.
class SyncLock {
public:
  explicit SyncLock(const std::string& dir);
  ~SyncLock();
  SyncLock(const SyncLock&) = delete;
  SyncLock& operator=(const SyncLock&) = delete;

private:
  int m_fd = -1;
};
