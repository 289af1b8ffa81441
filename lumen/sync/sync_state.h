// What a sync remembers between runs, in one small file beside the notes:
// the calendar, the ETag and UID of each event on the server, the text last
// synced of each of the notes' own events (the base of the three-way merge)
// and the lines each event of other calendar programs gave the notes.
#pragma once

#include "lumen/ical/import_plan.h"
#include "lumen/sync/sync_plan.h"

#include <ctime>
#include <map>
#include <string>
#include <vector>

constexpr const char* kSyncStateFile = "Sync.txt";

struct SyncState {
  std::string url;  // the collection
  // The first day of the window repeating events were last expanded over
  // ("YYYY-MM-DD"): once it moves, they are read again for the days it gained.
  std::string window;
  std::time_t synced = 0;
  // What tells the server's changes since this sync (CalDavClient::Changes).
  std::string token;
  struct Resource {
    std::string etag, uid;
  };
  std::map<std::string, Resource> resources;  // by URL
  struct Own {
    std::string text;  // UTF-8, CR LF
    bool remind = false;
    YearReminders reminders;  // of an annual day
  };
  std::map<std::string, Own> own;     // by UID: as last synced
  std::vector<ImportRecord> records;  // the lines events of others gave
};

// The file's text: a first line "lumen sync state 1", then tab-separated
// lines ("url", "window", "synced", "token", "resource HREF ETAG UID", "own UID REMIND
// TEXT [YYYY-MM-DD,...]", escaped as the import's records), then "records" and the records
// as WriteImportState writes them.
std::string WriteSyncState(const SyncState& state);
// False when text is no sync state (then the sync starts afresh).
bool ReadSyncState(const std::string& text, SyncState* state);
