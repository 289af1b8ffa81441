// What one sync does to a day's own event: the three-way merge of the text
// last synced, the notes as they are and the event as the server has it.
#pragma once

#include "lumen/ical/import_plan.h"

#include <set>
#include <string>
#include <vector>

// The days of single years flagged on an annual day that has no dated notes
// then: on the server, alarms at a fixed time on the yearly event.
using YearReminders = std::set<CDateTime>;

struct OwnDay {
  bool synced = false;  // base is known
  std::string base;
  bool baseRemind = false;
  std::string local;  // the day's whole text, with the lines of others' events
  bool localRemind = false;
  bool onServer = false;
  std::string server;
  bool serverRemind = false;
  YearReminders baseReminders, localReminders, serverReminders;  // of an annual day
};

struct OwnOutcome {
  std::string local;  // the day's whole text after the sync
  bool remind = false;
  YearReminders reminders;
  std::string own;                   // the event's text after the sync ("": no event)
  bool put = false, remove = false;  // on the server
  bool received = false;             // the notes take a change from the server
  bool merged = false;               // both sides changed the day differently
};

// The day's own text: its whole text less the lines others' events gave.
std::string OwnText(const std::string& text, const std::vector<std::string>& foreign);

OwnOutcome SyncOwnDay(const OwnDay& day, const std::vector<std::string>& foreign);
