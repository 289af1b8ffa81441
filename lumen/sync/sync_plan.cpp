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
  out.received = out.local != day.local || out.remind != day.localRemind;
  const bool hasEvent = !out.own.empty();
  out.put = hasEvent && (!day.onServer || out.own != server || out.remind != serverRemind);
  out.remove = !hasEvent && day.onServer;
  return out;
}
