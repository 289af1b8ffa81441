/*
 * Tests the import-plan helpers: whole-line removal and replacement in a day's note text, the
 * tab-separated state file written and read back, and PlanImport keeping records the calendar file
 * neither lists nor replaces. RemoveLines and ReplaceLines run on copies of one text and must
 * agree on whether the lines were found. WriteImportState's output goes straight into
 * ReadImportState, so the two must match field for field.
 */
#include "lumen/ical/import_plan.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportPlan, LinesAreFoundAsWholeLinesOnly) {
  struct Case {
    // A match must start at the text's start or after CR LF and end at its end or before CR LF;
    // removal also takes one neighbouring CR LF, so "a\r\nb" without "b" leaves "a".
    std::string text, lines, removed, replaced;  // "" when not found: text unchanged
  } cases[] = {
      {"a", "a", "", "X"},
      {"a\r\nb\r\nc", "b", "a\r\nc", "a\r\nX\r\nc"},
      {"a\r\nb", "b", "a", "a\r\nX"},
      {"b\r\nbb\r\nb", "b", "bb\r\nb", "X\r\nbb\r\nb"},
      {"bb\r\nab", "b", "bb\r\nab", "bb\r\nab"},  // never part of a line
      {"x\r\nTwo\r\n  lines\r\ny", "Two\r\n  lines", "x\r\ny", "x\r\nX\r\ny"},
      {"Two\r\n  lines and more", "Two\r\n  lines", "Two\r\n  lines and more",
       "Two\r\n  lines and more"},
  };
  // Only the first whole-line match changes: in "b\r\nbb\r\nb" the leading "b" goes and the last
  // one stays.
  for (const Case& c : cases) {
    std::string removed = c.text, replaced = c.text;
    const bool found = RemoveLines(removed, c.lines);
    // ReplaceLines reports whether it found the lines, which must equal RemoveLines' answer for
    // the same text.
    EXPECT_EQ(ReplaceLines(replaced, c.lines, "X"), found) << c.text;
    EXPECT_EQ(removed, c.removed) << c.text << " - " << c.lines;
    EXPECT_EQ(replaced, c.replaced) << c.text << " - " << c.lines;
  }
}

TEST(ImportPlan, TheStateFileKeepsEveryRecordAndSkipsDamage) {
  // The first record holds a tab and a backslash in its UID, an empty occurrence and a two-line
  // text; the second is an annual day with changed set.
  const std::vector<ImportRecord> records = {
      {"a\tb\\c",
       "",
       "/home/u/x.ics",
       {false, CDateTime(2026, 12, 14)},
       "14:00 Dentist\r\n  Room 4"},
      {"b@example.org", "1797235200", "-", {true, CDateTime(kAnnualYear, 2, 29)}, "Leap day", true},
  };
  // Tab, backslash, CR and LF are written as \t, \\, \r and \n, so each record stays one line of
  // tab-separated fields; an annual day has "--" for its year, and changed adds a sixth field.
  const std::string text = WriteImportState(records);
  EXPECT_EQ(text,
            "lumen import state 1\n"
            "a\\tb\\\\c\t\t/home/u/x.ics\t2026-12-14\t14:00 Dentist\\r\\n  Room 4\n"
            "b@example.org\t1797235200\t-\t--02-29\tLeap day\tchanged\n");
  // Read back, the records come in the order they were written.
  const std::vector<ImportRecord> back = ReadImportState(text);
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].uid, records[i].uid);
    EXPECT_EQ(back[i].occurrence, records[i].occurrence);
    EXPECT_EQ(back[i].source, records[i].source);
    EXPECT_TRUE(back[i].day == records[i].day);
    EXPECT_EQ(back[i].text, records[i].text);
    EXPECT_EQ(back[i].changed, records[i].changed);
  }
  // Damaged lines are left out, the sound ones kept; another format is none.
  EXPECT_EQ(ReadImportState("lumen import state 1\n"
                            "x\t\t-\t2026-02-30\ttext\n"       // no such day
                            "x\t\t-\t2026-02-03\tbad \\q\n"    // no such escape
                            "x\t\t-\t2026-02-03\n"             // a field short
                            "x\t\t-\t2026-02-03\ttext\tnew\n"  // an unknown sixth field
                            "\t\t-\t2026-02-03\ttext\n"        // no UID
                            "x\t\t-\t2026-02-03\ttext")
                .size(),
            1u);
  // A header with another version number gives no records, even when the lines after it are sound.
  EXPECT_TRUE(ReadImportState("lumen import state 2\nx\t\t-\t2026-02-03\ttext\n").empty());
}

TEST(ImportPlan, WhatTheFileDoesNotSayStaysAsItIs) {
  // Records of a series and a single event; the file now has the series,
  // expanded over December only, and the single event left out (too long).
  const ImportDay nov{false, CDateTime(2026, 11, 30)}, dec{false, CDateTime(2026, 12, 7)};
  const std::vector<ImportRecord> records = {
      {"s", "1", "/f.ics", nov, "Yoga"},
      {"s", "2", "/f.ics", dec, "Yoga"},
      {"one", "", "/f.ics", dec, "Party"},
  };
  ICalImport in;
  in.uids = {"s", "one"};
  // The file gives only the December occurrence of series s and event one, with a text that
  // differs from the one recorded.
  in.lines.push_back({false, dec.date, "Yoga", 0, "Yoga", "", "s", "2"});
  in.lines.push_back({false, dec.date, "Party!", 1, "Party", "", "one", ""});
  ImportPlanOptions options{
      "/f.ics", true, {CDateTime(2026, 12, 1), CDateTime(2026, 12, 31)}, 100, {1}};
  const std::map<ImportDay, std::string> days = {{nov, "Yoga"}, {dec, "Yoga\r\nParty"}};
  // The callback gives each day's current note text, so the plan can check whether the recorded
  // lines are still there.
  const ImportPlan plan =
      PlanImport(in, records, options, [&](const ImportDay& d) { return days.at(d); });
  // Nothing is rewritten or removed: November lies outside the December window, and all three
  // records are kept.
  EXPECT_TRUE(plan.texts.empty());
  EXPECT_TRUE(plan.removed.empty());
  EXPECT_EQ(plan.present, 1u);
  EXPECT_EQ(plan.records.size(), 3u);
}

}  // namespace
