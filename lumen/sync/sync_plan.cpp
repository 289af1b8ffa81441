#include "lumen/sync/sync_plan.h"

#include "orrery/notes/line_merge.h"

std::string OwnText(const std::string& text, const std::vector<std::string>& foreign) {
  std::string own = text;
  for (const std::string& lines : foreign) RemoveLines(own, lines);
  return own;
}

OwnOutcome SyncOwnDay(const OwnDay& day, const std::vector<std::string>& foreign) {
  OwnOutcome out;
  const std::string base = day.synced ? day.base : std::string();
  const std::string server = day.onServer ? day.server : std::string();
  const std::string localOwn = OwnText(day.local, foreign);
  // Lines added on either side are kept, lines one side removed and the
  // other left are removed; the foreign lines count as the notes' own
  // additions, so they stay where they are.
  out.local = MergeLines(base, day.local, server);
  out.own = OwnText(out.local, foreign);
  out.merged = localOwn != base && server != base && localOwn != server;
  const bool baseRemind = day.synced && day.baseRemind;
  const bool serverRemind = day.onServer && day.serverRemind;
  out.remind = day.localRemind != baseRemind ? day.localRemind : serverRemind;
  // A year's flag as the remind flag: the side that changed it wins.
  const YearReminders none;
  const YearReminders& baseReminders = day.synced ? day.baseReminders : none;
  const YearReminders& serverReminders = day.onServer ? day.serverReminders : none;
  YearReminders all = day.localReminders;
  all.insert(serverReminders.begin(), serverReminders.end());
  all.insert(baseReminders.begin(), baseReminders.end());
  for (const CDateTime& date : all) {
    const bool local = day.localReminders.count(date) != 0;
    const bool base = baseReminders.count(date) != 0;
    const bool there = serverReminders.count(date) != 0;
    if (local != base ? local : there) out.reminders.insert(date);
  }
  out.received = out.local != day.local || out.remind != day.localRemind ||
                 out.reminders != day.localReminders;
  const bool hasEvent = !out.own.empty();
  out.put = hasEvent && (!day.onServer || out.own != server || out.remind != serverRemind ||
                         out.reminders != serverReminders);
  out.remove = !hasEvent && day.onServer;
  return out;
}
