// The sync's decisions for one day, and the state it keeps between runs.
#include "lumen/sync/own_event.h"
#include "lumen/sync/sync_plan.h"
#include "lumen/sync/sync_state.h"

#include <gtest/gtest.h>

namespace {

// One row of the decision table: the name shown in a failure, the day's texts, the lines that
// other calendars contribute to the local text, and the expected OwnOutcome. Here local is the
// day's text afterwards, and own is that text without the foreign lines. The four flags are
// compared field by field with the outcome below.
struct DayCase {
  const char* name;
  OwnDay day;
  std::vector<std::string> foreign;
  // Expected:
  std::string local, own;
  bool put, remove, received, merged;
};

// Builds an OwnDay from the three texts: base, as of the last sync, which only counts when synced
// is set; local; and server, which only counts when onServer is set. Every other field keeps its
// default from OwnDay's construction.
OwnDay Day(bool synced, std::string base, std::string local, bool onServer, std::string server) {
  OwnDay d;
  d.synced = synced;
  d.base = std::move(base);
  d.local = std::move(local);
  d.onServer = onServer;
  d.server = std::move(server);
  return d;
}

// A side whose text differs from base has changed. If both sides changed, the lines are merged,
// e.g. base "A\r\nB", local adds C and server adds D, giving "A\r\nB\r\nD\r\nC": the server's
// lines come first, then the local additions, and put, received and merged are all set. The same
// change on both sides moves nothing. Without a base, two different texts merge the same way.
TEST(SyncOwnDay, DecidesEachCaseOfTheThreeTexts) {
  const DayCase cases[] = {
      {"new here", Day(false, "", "A", false, ""), {}, "A", "A", true, false, false, false},
      {"new there", Day(false, "", "", true, "B"), {}, "B", "B", false, false, true, false},
      {"unchanged", Day(true, "A", "A", true, "A"), {}, "A", "A", false, false, false, false},
      {"changed here", Day(true, "A", "A2", true, "A"), {}, "A2", "A2", true, false, false, false},
      {"changed there", Day(true, "A", "A", true, "A2"), {}, "A2", "A2", false, false, true, false},
      {"cleared here", Day(true, "A", "", true, "A"), {}, "", "", false, true, false, false},
      {"deleted there", Day(true, "A", "A", false, ""), {}, "", "", false, false, true, false},
      {"deleted there, changed here",
       Day(true, "A", "A\r\nB", false, ""),
       {},
       "B",
       "B",
       true,
       false,
       true,
       true},
      {"both changed",
       Day(true, "A\r\nB", "A\r\nB\r\nC", true, "A\r\nB\r\nD"),
       {},
       "A\r\nB\r\nD\r\nC",
       "A\r\nB\r\nD\r\nC",
       true,
       false,
       true,
       true},
      {"the same change on both sides",
       Day(true, "A", "B", true, "B"),
       {},
       "B",
       "B",
       false,
       false,
       false,
       false},
      {"others' line is never sent",
       Day(true, "A", "A\r\n10:00 Call", true, "A"),
       {"10:00 Call"},
       "A\r\n10:00 Call",
       "A",
       false,
       false,
       false,
       false},
      {"others' line alone makes no event",
       Day(false, "", "10:00 Call", false, ""),
       {"10:00 Call"},
       "10:00 Call",
       "",
       false,
       false,
       false,
       false},
      {"first sync of two machines",
       Day(false, "", "Mine", true, "Theirs"),
       {},
       "Theirs\r\nMine",
       "Theirs\r\nMine",
       true,
       false,
       true,
       true},
  };
  for (const DayCase& c : cases) {
    // Names the case in every failure reported inside the loop.
    SCOPED_TRACE(c.name);
    // The foreign lines stay in local but are left out of own, so they are never put. A day whose
    // only line is foreign puts no event at all.
    const OwnOutcome out = SyncOwnDay(c.day, c.foreign);
    EXPECT_EQ(out.local, c.local);
    EXPECT_EQ(out.own, c.own);
    EXPECT_EQ(out.put, c.put);
    EXPECT_EQ(out.remove, c.remove);
    EXPECT_EQ(out.received, c.received);
    EXPECT_EQ(out.merged, c.merged);
  }
}

// Base false, local true: the flag is taken from here and put. Then local goes back to false and
// only the server sets it: the flag is taken from there and received, with no put.
TEST(SyncOwnDay, TheRemindFlagFollowsTheSideThatChangedIt) {
  OwnDay d = Day(true, "A", "A", true, "A");
  d.baseRemind = false;
  d.localRemind = true;
  EXPECT_TRUE(SyncOwnDay(d, {}).remind);
  EXPECT_TRUE(SyncOwnDay(d, {}).put);
  d.localRemind = false;
  d.serverRemind = true;
  const OwnOutcome there = SyncOwnDay(d, {});
  EXPECT_TRUE(there.remind);
  EXPECT_TRUE(there.received);
  EXPECT_FALSE(there.put);
}

// Each year's flag is merged three ways on its own. 2027 was cleared on the server, 2028 was
// cleared locally and 2029 was added locally, so only 2029 remains. Each side changed something,
// so both put and received are set; merged stays false because the text itself is untouched.
TEST(SyncOwnDay, AYearsFlagOfAnAnnualDayFollowsTheSideThatChangedIt) {
  OwnDay day = Day(true, "Birthday", "Birthday", true, "Birthday");
  const CDateTime y27(2027, 5, 1), y28(2028, 5, 1), y29(2029, 5, 1);
  day.baseReminders = {y27, y28};
  day.localReminders = {y27, y29};  // 2028 cleared, 2029 flagged here
  day.serverReminders = {y28};      // 2027 cleared there
  const OwnOutcome out = SyncOwnDay(day, {});
  EXPECT_EQ(out.reminders, (YearReminders{y29}));
  EXPECT_TRUE(out.put);
  EXPECT_TRUE(out.received);
  EXPECT_FALSE(out.merged);
}

// Writing, reading and writing again must give the same bytes. The tabs, backslashes, CRLF and
// quoted ETag in the fields check that the escaping survives the round trip.
TEST(SyncState, RoundTripsAndRefusesWhatWasCutShort) {
  SyncState state;
  state.url = "https://dav.example/cal/";
  state.synced = 1797163354;
  state.window = "2026-12-13";
  state.token = "sync http://dav.example/ns/sync/1";
  state.resources["https://dav.example/cal/a.ics"] = {"\"e\t1\"", "a@x"};
  state.own["notes-20270101-dated@lumen-almanac.example"] = {"Line\r\nwith\\tab\t", true, {}};
  state.own["notes-0501-annual@lumen-almanac.example"] = {
      "Birthday", false, {CDateTime(2027, 5, 1), CDateTime(2029, 5, 1)}};
  state.records.push_back(
      {"f@x", "", "https://dav.example/cal/", {false, CDateTime(2027, 1, 2)}, "Theirs"});
  const std::string text = WriteSyncState(state);
  SyncState read;
  ASSERT_TRUE(ReadSyncState(text, &read));
  EXPECT_EQ(WriteSyncState(read), text);
  EXPECT_EQ(read.own.at("notes-20270101-dated@lumen-almanac.example").text, "Line\r\nwith\\tab\t");
  EXPECT_EQ(read.token, state.token);
  EXPECT_EQ(read.own.at("notes-0501-annual@lumen-almanac.example").reminders.size(), 2u);
  ASSERT_EQ(read.records.size(), 1u);
  // A file cut anywhere before its records line is not trusted: the sync
  // then starts afresh (merging both sides) instead of forgetting events.
  const size_t records = text.find("records\n");
  // The cuts are: empty, inside the header, at the start of the own section, exactly before
  // "records\n", and at records + 7, which drops only the newline of that 8-byte line. Every one
  // of them must be refused.
  for (size_t cut : {size_t(0), size_t(10), text.find("own\t"), records, records + 7})
    EXPECT_FALSE(ReadSyncState(text.substr(0, cut), &read)) << cut;
  // An unknown escape "\q" in an own line makes the whole file unreadable, even though its records
  // line is present.
  EXPECT_FALSE(ReadSyncState("lumen sync state 1\nown\tx\t1\tbad\\q\nrecords\n", &read));
}

// The DESCRIPTION's escaped "\n" becomes CRLF. SUMMARY replaces the description's first line
// whether or not the two match. With no DESCRIPTION, the text is the SUMMARY alone.
TEST(OwnEvent, ATitleEditedElsewhereReplacesTheFirstLine) {
  const struct {
    const char* summary;
    const char* description;
    const char* text;
  } cases[] = {
      {"Dentist", "Dentist\\nbring the card", "Dentist\r\nbring the card"},
      {"Dentist at 11", "Dentist\\nbring the card", "Dentist at 11\r\nbring the card"},
      {"Dentist", nullptr, "Dentist"},
  };
  for (const auto& c : cases) {
    std::string ics =
        std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u\r\nSUMMARY:") + c.summary + "\r\n";
    if (c.description) ics += std::string("DESCRIPTION:") + c.description + "\r\n";
    ics += "DTSTART;VALUE=DATE:20270101\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::string text;
    // Starts as true so the check below shows that ReadOwnEvent writes the flag, and writes false
    // for these events.
    bool remind = true;
    ASSERT_TRUE(ReadOwnEvent(ics, &text, &remind));
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(remind);
  }
  std::string text;
  bool remind = false;
  // Input with no calendar in it is refused.
  EXPECT_FALSE(ReadOwnEvent("no calendar", &text, &remind));
}

}  // namespace
