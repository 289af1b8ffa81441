/*
 * Tests for CReportDoc, which composes the daily report from a greeting, dated notes with
 * reminders, the sun, moon and phase lines, and a quotation, in that order. Parts without text are
 * left out along with their blank line. The fixture pins the current time for the whole test,
 * gives each test its own registry and a temporary notes folder set as Schedule\Path, and creates
 * HKLM\Software for the quote list. Expected text is rebuilt from the same pieces the document
 * uses. The tests check layout, the rebuild and place-or-date flags, and when options reach the
 * registry.
 */
#include "orrery/app/settings_store.h"
#include "orrery/report/report_doc.h"
#include "orrery/sky/time_zones.h"
#include "platform/archive.h"
#include "platform/registry.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace {

const std::string kCrLf = "\r\n";

class ReportDocTest : public ::testing::Test {
protected:
  ReportDocTest() {
    // One moment for the whole test, so that "today" never changes midway.
    CDateTime::FixCurrentTime(CDateTime::GetCurrentTime());
    HKEY software = nullptr;
    // The quote list keeps its slots in the machine profile under this key, so the key must exist.
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software", KEY_ALL_ACCESS, &software);
    RegCloseKey(software);
    app.WriteProfileString("Schedule", "Path", notes.path());
  }
  ~ReportDocTest() override { CDateTime::FixCurrentTime(CDateTime()); }

  // The sky lines that CSunMoon gives for a date and place, as the report
  // lists them.
  static std::string Sky(const CDateTime& date, LocationRecord place, bool sun = true,
                         bool moon = true, bool phase = true) {
    // place is a copy, so resolving its zone here leaves the caller's record unchanged.
    ResolveZone(place, date);
    CSunMoon sky;
    sky.SetDate(date);
    sky.SetPlace(place);
    std::string text;
    if (sun) text += sky.SunText() + kCrLf;
    if (moon) text += sky.MoonText() + kCrLf;
    if (phase) text += sky.PhaseText() + kCrLf;
    return text;
  }
  // Always writes q.day, so repeated calls overwrite one file and AddFile finds the same slot each
  // time.
  std::string MakeQuoteFile(const std::string& quote) {
    CGenNote document;
    document.SetDefaultQuote(quote);
    CFile file;
    EXPECT_TRUE(file.Open(notes.file("q.day"), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    document.Serialize(ar);
    ar.Close();
    return notes.file("q.day");
  }
  // The options are ints: 0 turns a part off, 1 turns it on.
  static void Options(CReportDoc& doc, int greet, int sun, int moon, int phase) {
    doc.SetGreet(greet);
    doc.SetSun(sun);
    doc.SetMoon(moon);
    doc.SetPhase(phase);
  }

  TempRegistry reg;
  CSettingsApp app{"Orrery"};
  TempDir notes;
};

TEST_F(ReportDocTest, AFreshRegistryGreetsAndGivesTheHomeSky) {
  CLocationStore places;
  CReportDoc doc(&places);
  const std::string report = doc.Compose();
  const std::string greeting = doc.GetGreetingObj()->GetGreeting();
  LocationRecord home = places.GetHome();
  // A fresh store's home is latitude 40, longitude 100. Its header reads GMT+6 and its bias is
  // -360 minutes, that is, 6 × 60 with the sign reversed.
  EXPECT_EQ(home.latitude, 40.0f);
  EXPECT_EQ(home.longitude, 100.0f);
  const std::string sky = Sky(doc.GetReportDate(), home);
  // With no notes or quotation, the report is the greeting, the three sky lines and one closing
  // blank line.
  EXPECT_EQ(report, greeting + sky + kCrLf);
  EXPECT_EQ(std::count(sky.begin(), sky.end(), '\n'), 3);
  EXPECT_EQ(sky.find("\r\n\r\n"), std::string::npos);  // none of the three is empty
  EXPECT_NE(sky.substr(0, 2), kCrLf);
  EXPECT_EQ(std::string(doc.GetCurrentLocation().name), "");

  // With a header, the sky lines get a date and place line and a time-zone line above them. An
  // empty name leaves " -   (Home Location)".
  const std::string section = doc.SkySection(true);
  const std::string header = doc.GetReportDate().Format("%d %B %Y   %A") + " -   (Home Location)" +
                             kCrLf + "TimeZone: GMT+6" + kCrLf;
  EXPECT_EQ(section, header + sky + kCrLf);
  EXPECT_EQ(doc.GetCurrentLocation().bias, -360);
  // Building the section alone does not ask for a rebuild.
  EXPECT_FALSE(doc.NeedsRebuild());
}

TEST_F(ReportDocTest, LaysOutOnlyThePartsThatHaveText) {
  const CDateTime now = CDateTime::GetCurrentTime();
  const CDateTime tomorrow = now.AddDays(1);
  {
    // A separate store, ended before the document is made, leaves today's notes and tomorrow's
    // reminder for the document's own store to find.
    CNoteStore store;
    store.SetDatedText("Dentist at 10\r\nBring the card");
    store.SetDate(tomorrow);
    store.SetDatedText("Call Bob");
    store.SetRemind(1);
  }
  // A reminder is shown as the weekday abbreviation of its date in parentheses, then its text.
  const std::string reminders = "And Don't Forget...\r\n(" + tomorrow.Format("%a") + ") - Call Bob";
  const std::string dated = "Dentist at 10\r\nBring the card";
  CLocationStore places;
  CReportDoc doc(&places);
  const LocationRecord home = places.GetHome();
  const std::string quote = "Carpe diem.";
  const struct {
    int greet, sun, moon, phase;
    bool withNotes, withQuote;
    const char* what;
  } cases[] = {
      {1, 1, 0, 0, false, false, "greeting and sun"},
      {0, 0, 0, 0, false, true, "quotation only"},
      {0, 1, 0, 0, true, false, "dated notes and reminders"},
      {0, 0, 0, 0, false, false, "nothing"},
      {1, 1, 1, 1, true, true, "everything"},
  };
  for (const auto& c : cases) {
    Options(doc, c.greet, c.sun, c.moon, c.phase);
    CNoteStore* store = doc.GetNoteStore();
    store->SetDate(now);
    store->SetDatedText(c.withNotes ? dated : "");
    store->SetDate(tomorrow);
    store->SetRemind(c.withNotes ? 1 : 0);
    CQuoteList* quotes = doc.GetQuoteList();
    // SetCurrent(0) clears the quotation. Otherwise the rewritten q.day is added, or found again,
    // and chosen.
    quotes->SetCurrent(c.withQuote ? quotes->AddFile(MakeQuoteFile(quote)) : 0);

    std::string expected;
    if (c.greet) expected += doc.GetGreetingObj()->GetGreeting();
    // Notes and reminders form one part, closed by a blank line after the reminders.
    if (c.withNotes) expected += dated + kCrLf + reminders + kCrLf + kCrLf;
    const std::string sky = Sky(doc.GetReportDate(), home, c.sun, c.moon, c.phase);
    // When sun, moon and phase are all off, the sky part and its blank line are left out.
    if (!sky.empty()) expected += sky + kCrLf;
    if (c.withQuote) expected += quote + kCrLf + kCrLf;
    EXPECT_EQ(doc.Compose(), expected) << c.what;
    EXPECT_FALSE(doc.NeedsRebuild()) << c.what;
  }
}

TEST_F(ReportDocTest, ChangesAskForARebuildAndOptionsReachTheRegistryThen) {
  CLocationStore places;
  {
    CReportDoc doc(&places);
    const std::string first = doc.Compose();
    EXPECT_FALSE(doc.NeedsRebuild());

    doc.SetMoon(0);
    EXPECT_TRUE(doc.NeedsRebuild());
    // The option reaches the registry only when the report is composed again, and Greet is written
    // at the same time.
    EXPECT_EQ(app.GetProfileInt("Options", "Moon", -1), -1);
    const std::string second = doc.Compose();
    EXPECT_EQ(app.GetProfileInt("Options", "Moon", -1), 0);
    EXPECT_EQ(app.GetProfileInt("Options", "Greet", -1), 1);
    // Sky with only the moon flag set gives just the moon line, which must now be absent from the
    // report.
    EXPECT_EQ(second.find(Sky(doc.GetReportDate(), places.GetHome(), false, true, false)),
              std::string::npos);
    EXPECT_FALSE(doc.NeedsRebuild());

    doc.GetNoteStore()->SetAnnualText("Ann's birthday");
    // Changing notes, the name or the quotation choice each asks for a rebuild, like changing an
    // option.
    EXPECT_TRUE(doc.NeedsRebuild());
    doc.Compose();
    doc.GetGreetingObj()->SetName("Ann");
    EXPECT_TRUE(doc.NeedsRebuild());
    doc.Compose();
    doc.GetQuoteList()->SetCurrent(3);
    EXPECT_TRUE(doc.NeedsRebuild());
    doc.Compose();
    doc.SetSun(0);  // not composed again: saved at the end
  }
  // Destroying the document saves the pending Sun value along with the name and quote choice.
  EXPECT_EQ(app.GetProfileInt("Options", "Sun", -1), 0);
  EXPECT_EQ(app.GetProfileString("Options", "Name"), "Ann");
  EXPECT_EQ(app.GetProfileInt("Options", "Quote", -1), 3);
  CReportDoc again(&places);
  EXPECT_EQ(again.GetMoon(), 0);
  EXPECT_EQ(again.GetSun(), 0);
}

TEST_F(ReportDocTest, AnotherDateOrPlaceGetsItsOwnSection) {
  CLocationStore places;
  LocationRecord home = places.GetHome();
  home.SetName("Home");
  places.SetLocation(0, home);
  CReportDoc doc(&places);
  doc.Compose();
  EXPECT_FALSE(doc.IsPlaceOrDateChanged());

  const int year = doc.GetReportDate().GetYear();
  // The arguments are month, day, year, as the June 1 date below confirms.
  doc.SetReportDate(6, 1, year);
  EXPECT_TRUE(doc.IsPlaceOrDateChanged());
  const CDateTime june1(year, 6, 1, 12, 0, 0);
  // A named home shows its name before "(Home Location)". Building the section clears the changed
  // flag.
  EXPECT_EQ(doc.SkySection(true), june1.Format("01 June %Y   %A") + " - Home  (Home Location)" +
                                      kCrLf + "TimeZone: GMT+6" + kCrLf + Sky(june1, home) + kCrLf);
  EXPECT_FALSE(doc.IsPlaceOrDateChanged());
  doc.SetReportDate(2, 30, year);  // no such day: ignored
  doc.SetReportDate(6, 1, year);   // the same day: nothing changes
  EXPECT_FALSE(doc.IsPlaceOrDateChanged());
  EXPECT_EQ(doc.GetReportDate(), june1);

  LocationRecord paris;
  paris.SetName("Paris");
  paris.latitude = 48.85f;
  paris.longitude = 2.35f;
  doc.SetCurrentLocation(paris);
  EXPECT_TRUE(doc.IsPlaceOrDateChanged());
  std::string section = doc.SkySection(true);
  // A place other than home shows its coordinates with two decimals in the header instead of
  // "(Home Location)".
  EXPECT_EQ(section.substr(0, section.find(kCrLf)),
            june1.Format("01 June %Y   %A") + " - Paris Position: (48.85, 2.35)");
  EXPECT_NE(section.find("TimeZone: GMT+0\r\n"), std::string::npos);

  // Last year's 1 June is not today: a plain report keeps the flag; today
  // at Home clears it.
  doc.SetReportDate(6, 1, year - 1);
  doc.Compose();
  EXPECT_TRUE(doc.IsPlaceOrDateChanged());
  // ResetToToday alone leaves the flag set; only the next Compose clears it.
  doc.ResetToToday();
  EXPECT_TRUE(doc.IsPlaceOrDateChanged());
  doc.Compose();
  EXPECT_FALSE(doc.IsPlaceOrDateChanged());
}

TEST_F(ReportDocTest, PositionTextStaysShortForAnyCoordinates) {
  CLocationStore places;
  CReportDoc doc(&places);
  const struct {
    float latitude, longitude;
    const char* text;
  } cases[] = {
      {-90.0f, -180.0f, " Position: (-90.00, -180.00)"},
      {999999.0f, -0.004f, " Position: (999999.00, -0.00)"},
      {1e30f, -3e38f, " Position: (1.00e+30, -3.00e+38)"},
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
       " Position: (nan, inf)"},
  };
  for (const auto& c : cases) {
    LocationRecord place;
    place.SetName("X");
    place.latitude = c.latitude;
    place.longitude = c.longitude;
    doc.SetCurrentLocation(place);
    const std::string section = doc.SkySection(true);
    const std::string first = section.substr(0, section.find(kCrLf));
    EXPECT_EQ(first.substr(first.find(" Position")), c.text);
  }
}

TEST_F(ReportDocTest, NotesKeptInAnotherYearAreNotShownAsToday) {
  CLocationStore places;
  const std::string gone = notes.file("gone");
  std::filesystem::create_directory(gone);
  app.WriteProfileString("Schedule", "Path", gone);
  CReportDoc doc(&places);
  Options(doc, 0, 0, 0, 0);
  EXPECT_EQ(doc.Compose(), "");
  CNoteStore* store = doc.GetNoteStore();
  const CDateTime lastYear = CDateTime::GetCurrentTime().AddDays(-366);
  store->SetDate(lastYear);
  store->SetDatedText("a year ago");
  store->SetAnnualText("every year");
  std::filesystem::remove(gone);  // so the store cannot save them and move on

  // The store cannot save, so it stays on last year's date. The document neither asks for a
  // rebuild nor shows those notes as today's.
  EXPECT_FALSE(doc.NeedsRebuild());
  EXPECT_EQ(doc.Compose(), "");
  EXPECT_EQ(store->GetDate(), lastYear);
  EXPECT_EQ(store->GetDatedText(), "a year ago");

  std::filesystem::create_directory(gone);  // back: saved, and today is shown again
  store->SetDate(CDateTime::GetCurrentTime());
  store->SetDatedText("today");
  EXPECT_TRUE(doc.NeedsRebuild());
  EXPECT_EQ(doc.Compose(), "today\r\n\r\n");
}

TEST_F(ReportDocTest, SaveSettingsWritesWhatChangedAtOnceAndKeepsWhatFailed) {
  CLocationStore places;
  CReportDoc doc(&places);
  EXPECT_TRUE(doc.SaveSettings());  // nothing changed
  doc.SetSun(0);
  doc.GetGreetingObj()->SetName("Ada");
  RegSetHiveReadOnlyForTesting(HKEY_CURRENT_USER, true);
  std::string error;
  EXPECT_FALSE(doc.SaveSettings(&error));
  // The error names the user hive's file.
  EXPECT_NE(error.find("user.db' cannot be written"), std::string::npos) << error;
  RegSetHiveReadOnlyForTesting(HKEY_CURRENT_USER, false);
  // Nothing was written while the hive refused writes, and the pending changes were kept for the
  // next call.
  EXPECT_EQ(app.GetProfileInt("Options", "Sun", -1), -1);
  EXPECT_TRUE(doc.SaveSettings(&error));
  EXPECT_EQ(app.GetProfileInt("Options", "Sun", -1), 0);
  EXPECT_EQ(app.GetProfileString("Options", "Name", ""), "Ada");
  // Written once: the report still knows it changed.
  EXPECT_TRUE(doc.NeedsRebuild());
}

}  // namespace
