// One two-way sync of the notes with a CalDAV calendar: what changed on the
// server is read and planned as the import plans it, each of the notes' own
// days merged line by line against the text last synced, the notes saved,
// then the server written, each write conditional on its ETag.
#pragma once

#include "lumen/sync/caldav_client.h"
#include "lumen/sync/sync_state.h"
#include "platform/datetime.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CNoteStore;
struct ImportDay;
struct OwnOutcome;

struct SyncCounts {
  size_t sent = 0, received = 0, removed = 0, merged = 0;
  std::vector<std::string> skipped;
  std::vector<std::string> changes;  // for --dry-run
};

class SyncRun {
public:
  // id is the calendar identifier of the notes' own UIDs; saveNotes saves
  // the store's changes and throws when they cannot be saved.
  SyncRun(CNoteStore& store, CalDavClient& client, const std::string& url, const std::string& id,
          bool dryRun, std::function<void()> saveNotes);

  // One pass from state, the sync state as last written: *next gets the
  // state to write once the pass is done (not on a dry run). False when the
  // server changed meanwhile (412) and another pass is to re-read and merge.
  bool Pass(SyncState state, SyncState* next, SyncCounts& counts);

private:
  std::string Read(const ImportDay& d);
  bool ReadRemind(const ImportDay& d);
  std::string EventFor(const ImportDay& day, const OwnOutcome& out) const;
  void SaveLocal(const std::map<ImportDay, std::pair<std::string, int>>& writes);

  CNoteStore& m_store;
  CalDavClient& m_client;
  std::string m_url;
  bool m_dryRun;
  std::string m_id;
  CDateTime m_today;
  std::function<void()> m_saveNotes;
};
