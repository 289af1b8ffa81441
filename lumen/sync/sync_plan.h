// What one sync does to a day's own event: the three-way merge of the text
// last synced, the notes as they are and the event as the server has it.
#pragma once

#include "lumen/ical/import_plan.h"

#include <string>
#include <vector>

struct OwnDay {
  bool synced = false;  // base is known
  std::string base;
  bool baseRemind = false;
  std::string local;  // the day's whole text, with the lines of others' events
  bool localRemind = false;
  bool onServer = false;
  std::string server;
  bool serverRemind = false;
};

struct OwnOutcome {
  std::string local;  // the day's whole text after the sync
  bool remind = false;
  std::string own;                   // the event's text after the sync ("": no event)
  bool put = false, remove = false;  // on the server
  bool received = false;             // the notes take a change from the server
  bool merged = false;               // both sides changed the day differently
};

// The day's own text: its whole text less the lines others' events gave.
std::string OwnText(const std::string& text, const std::vector<std::string>& foreign);

OwnOutcome SyncOwnDay(const OwnDay& day, const std::vector<std::string>& foreign);
