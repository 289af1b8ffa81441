/*
 * Checks that notes stored by lumen notes set appear in lumen notes and in the daily report,
 * beside a quotation from a file that lumen generate built. The fixture writes a source with a
 * quotation for each March day, generates the .day file and imports registry keys. These keys name
 * the notes folder, the user name Ann, the quotation option and the quotation file's folder and
 * name. Each test then drives lumen only through the sandbox, so every run sees what the runs
 * before it stored.
 */
#include "tests/lumen/lumen_run.h"

#include "adagio/quote_source.h"
#include "platform/file.h"

#include <gtest/gtest.h>

namespace {

const std::string kOrrery = "Software\\Vantrel Software\\Lumen Almanac\\Orrery";

class LumenNotesReport : public ::testing::Test {
protected:
  void SetUp() override {
    // A quotation file with a quotation for every day in March.
    std::string source = "{*** SHORT TITLE ***}T{*** SUBTITLE ***}S";
    // The 366 slots run from 1996-01-01, a leap year, so the markers include February 29. Only
    // March slots get text.
    for (int slot = 0; slot < 366; ++slot) {
      const CDateTime d = CDateTime(1996, 1, 1).AddDays(slot);
      source += CQuoteSource::DateMarker(d);
      if (d.GetMonth() == 3) source += "Quote of March " + std::to_string(d.GetDay());
    }
    WriteFileBytes(box.file("March.txt"), source);
    ASSERT_EQ(box.Run({"generate", box.file("March.txt")}).status, 0);
    // QFile0 is under HKEY_LOCAL_MACHINE and names the sandbox folder and March.day, the file that
    // generate made from March.txt.
    box.Import("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + kOrrery +
               "\\Schedule]\n\"Path\"=\"" + box.notesDir() + "/\"\n\n[HKEY_CURRENT_USER\\" +
               kOrrery +
               "\\Options]\n\"Name\"=\"Ann\"\n\"Quote\"=dword:00000001\n\n[HKEY_LOCAL_MACHINE\\" +
               kOrrery + "\\QFile0]\n\"Path\"=\"" + box.file("") + "\"\n\"File\"=\"March.day\"\n");
  }
  LumenSandbox box;
};

TEST_F(LumenNotesReport, NotesSetThenNotesAndReportShowThem) {
  // --remind 1 flags the day. That flag is what brings the day's text into the reminder lines of
  // the report and of earlier dates' notes.
  RunResult r = box.Run(
      {"notes", "set", "--date", "2024-03-10", "--dated", "Dentist\nat nine", "--remind", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = box.Run({"notes", "set", "--date", "2024-03-10", "--annual", "Ann's birthday"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(box.notesDir() + "/Year2024.scd"));
  EXPECT_TRUE(FileExists(box.notesDir() + "/Annual.scd"));

  r = box.Run({"notes", "--date", "2024-03-10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "Notes for 2024-03-10\nDated:\n  Dentist\n  at nine\nAnnual:\n  Ann's birthday\nRemind: 1\n");
  r = box.Run({"notes", "--date", "2024-03-07"});
  EXPECT_NE(r.out.find("Dated:\n  (none)\n"), std::string::npos) << r.out;
  // Asked about 2024-03-07, lumen lists the flagged 2024-03-10, a Sunday, ahead, with its dated
  // and annual text one after the other.
  EXPECT_NE(r.out.find("(Sun) - Dentist\nat nine\nAnn's birthday\n"), std::string::npos) << r.out;
  r = box.Run({"notes", "--date", "2025-03-10"});  // annual notes come back every year
  EXPECT_NE(r.out.find("Annual:\n  Ann's birthday\n"), std::string::npos) << r.out;

  r = box.Run({"report", "--now", "2024-03-10 09:30:00"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Ann is the Name value imported in SetUp.
  EXPECT_NE(r.out.find("Ann!\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nDentist\nat nine\nAnn's birthday\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The Sun rises at"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nQuote of March 10\n\n"), std::string::npos) << r.out;
  // The report uses \n line ends only. With --now fixed, a second run gives byte-identical output.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  EXPECT_EQ(box.Run({"report", "--now", "2024-03-10 09:30:00"}).out, r.out);

  // An empty --dated text clears the day's dated note, and --remind 0 clears the flag; the annual
  // note stays.
  r = box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "", "--remind", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = box.Run({"notes", "--date", "2024-03-10"});
  EXPECT_EQ(r.out,
            "Notes for 2024-03-10\nDated:\n  (none)\nAnnual:\n  Ann's birthday\nRemind: 0\n");
}

TEST_F(LumenNotesReport, AFlaggedAnnualNoteRemindsInEveryYear) {
  ASSERT_EQ(box.Run({"notes", "set", "--date", "2026-12-14", "--annual", "Ada's birthday",
                     "--remind", "1"})
                .status,
            0);
  // 2027 has no year file; the reminder comes all the same.
  for (const char* now : {"2026-12-10 09:00:00", "2027-12-10 09:00:00"}) {
    const RunResult r = box.Run({"report", "--now", now});
    ASSERT_EQ(r.status, 0) << r.err;
    // now[3] is the year's last digit. December 14 falls on a Monday in 2026 and on a Tuesday in
    // 2027, four days after each --now.
    EXPECT_NE(r.out.find("And Don't Forget...\n(" + std::string(now[3] == '6' ? "Mon" : "Tue") +
                         ") - Ada's birthday\n"),
              std::string::npos)
        << now << "\n"
        << r.out;
  }
  // The 2027 reminder comes from the annual note alone, and the report does not create a year file
  // for it.
  EXPECT_FALSE(FileExists(box.notesDir() + "/Year2027.scd"));
}

}  // namespace
