// Start-up: the day-number check before any window, and the windows after it.
#include "orrery/app/run_key.h"
#include "orrery/notes/note_store.h"
#include "orrery/report/report_doc.h"
#include "orrery/ui/menu_edit.h"
#include "orrery/ui/scd_sheet.h"
#include "platform/autostart.h"
#include "platform/registry.h"
#include "platform/ui/placement.h"
#include "tests/ui/orrery_fixture.h"

#include <QAbstractButton>
#include <QTest>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <filesystem>

namespace {

std::string RunEntry() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\run", KEY_READ,
                   &key) != ERROR_SUCCESS)
    return "";
  char buffer[300] = {};
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  const bool ok = RegQueryValueEx(key, "Orrery", &type, reinterpret_cast<uint8_t*>(buffer),
                                  &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok ? buffer : "";
}

bool AnySheetOpen() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<CScdSheet*>(w)) return true;
  return false;
}

const CDateTime kFeb14(2025, 2, 14, 9, 30, 0);  // day 45

}  // namespace

// Kept in step with kFeb14: a command line that parses to today's day number makes InitInstance
// return false before any window or registry work, which the checks below confirm.
TEST(StartUp, TodaysDayNumberEndsWithoutAWindowOrTheRegistry) {
  TempRegistry registry;
  CScdApp app("Orrery");
  // "45" matches kFeb14's day number, so start-up stops here.
  EXPECT_FALSE(app.InitInstance("45", kFeb14, SW_SHOWNORMAL));
  // Leading blanks and trailing text still read as 45, so this line stops too.
  EXPECT_FALSE(app.InitInstance("  45 and more", kFeb14, SW_SHOWNORMAL));
  EXPECT_EQ(app.GetMainWnd(), nullptr);
  EXPECT_FALSE(AnySheetOpen());
  // The temporary registry directory stays empty: stopping early writes nothing to the registry.
  EXPECT_TRUE(std::filesystem::is_empty(registry.path()));
}

// "44" is one less than kFeb14's day 45, so start-up goes on and opens the main window.
TEST_F(OrreryTest, AnotherDayNumberRefreshesADailyEntryAndOpensTheWindow) {
  CRunKey runKey;
  // The test name calls the entry Apply(1) makes the daily one, and starting with another day
  // number must refresh it.
  ASSERT_TRUE(runKey.Apply(1));
  ASSERT_TRUE(app.InitInstance("44", kFeb14, SW_SHOWNORMAL));
  // The refreshed entry is the start command followed by today's number, 45.
  EXPECT_EQ(RunEntry(), runKey.StartCommand() + " 45");
  ASSERT_NE(app.GetMainWnd(), nullptr);
  EXPECT_TRUE(app.GetMainWnd()->isVisible());
  // The date line comes from the time passed in, kFeb14 at 09:30.
  EXPECT_EQ(app.GetMainWnd()->GetDateLine(), "Friday, 14 February 2025 09:30 AM");
  EXPECT_NE(app.GetMainWnd()->GetReportPage().GetView()->toPlainText(), "");
  app.ExitInstance();
  // ExitInstance clears the main window pointer.
  EXPECT_EQ(app.GetMainWnd(), nullptr);
}

// The desktop matches the window to its menu entry, whose icon it shows.
TEST_F(OrreryTest, TheWindowNamesItsMenuEntryAndCarriesEveryRenderOfItsIcon) {
  // Clearing the name first means the check below can only pass if InitInstance sets it.
  QGuiApplication::setDesktopFileName({});
  ASSERT_TRUE(app.InitInstance("", kFeb14, SW_SHOWNORMAL));
  EXPECT_EQ(QGuiApplication::desktopFileName(), "example.lumen_almanac.Orrery");
  // The small renders at once, the large ones once the window has been
  // painted.
  for (int size : {16, 32})
    EXPECT_TRUE(app.GetMainWnd()->windowIcon().availableSizes().contains(QSize(size, size)))
        << size;
  // The two large renders only appear after painting, so wait for exposure and then poll until all
  // four are there.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(app.GetMainWnd()));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return app.GetMainWnd()->windowIcon().availableSizes().size() == 4; }));
  const QIcon icon = app.GetMainWnd()->windowIcon();
  EXPECT_EQ(icon.availableSizes().size(), 4);
  // Each size must be present, and asking for it must give a pixmap of exactly that size.
  for (int size : {16, 32, 48, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
  }
  app.ExitInstance();
}

// A window started minimized is not painted: its icon has every render all
// the same.
TEST_F(OrreryTest, AWindowStartedMinimizedCarriesEveryRenderOfItsIcon) {
  // A minimized start is never painted, yet the poll below still expects four renders.
  ASSERT_TRUE(app.InitInstance("", kFeb14, SW_SHOWMINIMIZED));
  EXPECT_TRUE(app.GetMainWnd()->isMinimized());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return app.GetMainWnd()->windowIcon().availableSizes().size() == 4; }));
  app.ExitInstance();
}

// With the Apply(2) entry, no command line rewrites it: not a past day number, not text, not an
// empty line.
TEST_F(OrreryTest, OtherCommandLinesLeaveTheEntryAloneAndOpenTheWindow) {
  CRunKey runKey;
  ASSERT_TRUE(runKey.Apply(2));
  // Taken once, before any start, so every round compares against the same value.
  const std::string everyTime = RunEntry();
  for (const char* commandLine : {"44", "letters", ""}) {
    ASSERT_TRUE(app.InitInstance(commandLine, kFeb14, SW_SHOWNORMAL)) << commandLine;
    EXPECT_EQ(RunEntry(), everyTime) << commandLine;
    app.ExitInstance();
  }
}

// An entry under the old name moves to the new one at start, with its
// command, unless the command is not Orrery's.
TEST_F(OrreryTest, AnOldAutostartEntryMovesToTheApplicationId) {
  const std::string old = OldAutostartEntryPath("Orrery");
  std::filesystem::create_directories(std::filesystem::path(old).parent_path());
  // The trailing " 7" is part of the command that has to survive the move unchanged.
  const std::string command = CRunKey().StartCommand() + " 7";
  const struct {
    std::string command;
    bool moved;
  } cases[] = {{command, true}, {"/bin/true 7", false}};
  for (const auto& c : cases) {
    // Removed each round so the second case cannot see the file the first case moved.
    std::filesystem::remove(AutostartEntryPath("Orrery"));
    // X-Lumen-Run-Value carries the command, and the start-up move checks it.
    WriteFileBytes(
        old, "[Desktop Entry]\nType=Application\nExec=x\nX-Lumen-Run-Value=" + c.command + "\n");
    ASSERT_TRUE(app.InitInstance("", kFeb14, SW_SHOWNORMAL)) << c.command;
    app.ExitInstance();
    EXPECT_EQ(std::filesystem::exists(old), !c.moved) << c.command;
    EXPECT_EQ(std::filesystem::exists(AutostartEntryPath("Orrery")), c.moved) << c.command;
    // Moved or not, the registry read still reports the old entry's command.
    EXPECT_EQ(RunEntry(), c.command);
  }
}

TEST_F(OrreryTest, NotesThatCannotBeSavedAtExitAreNamedAndCanBeRetried) {
  // This directory does not exist, so saving the notes at exit fails.
  const std::string dir = notesDir.file("not-yet");
  app.WriteProfileString("Schedule", "Path", dir + "/");
  // The notes are dated from the real current time, and the year file name is taken from the
  // store's date below.
  ASSERT_TRUE(app.InitInstance("", CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  CNoteStore* notes = app.GetDocument()->GetNoteStore();
  notes->SetDatedText("Keep me");
  const std::string yearFile = dir + "/" + CNoteStore::YearFileName(notes->GetDate().GetYear());

  int asked = 0;
  QString text;
  // The handler creates the missing directory before pressing Retry, so the second save succeeds
  // and no second box appears; asked == 1 checks this.
  OnNextModal([&](QWidget* w) {
    ++asked;
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text();
    std::filesystem::create_directories(dir);
    box->button(QMessageBox::Retry)->click();
  });
  app.ExitInstance();
  EXPECT_EQ(asked, 1);
  // The message has to name the year file that could not be written.
  EXPECT_TRUE(text.contains(QString::fromStdString(yearFile))) << text.toStdString();
  EXPECT_TRUE(std::filesystem::exists(yearFile));
}

TEST_F(OrreryTest, PlacesThatCannotBeSavedAtExitAreToldAndCanBeRetried) {
  ASSERT_TRUE(app.InitInstance("", CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  app.GetPlaces()->SetLocation(2, Place("Lisbon", 38.7f, -9.1f));
  // With HKEY_LOCAL_MACHINE read-only, saving the places at exit fails and brings up the box.
  RegSetHiveReadOnlyForTesting(HKEY_LOCAL_MACHINE, true);
  int asked = 0;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    ++asked;
    EXPECT_TRUE(box->text().startsWith("Your places could not be saved."))
        << box->text().toStdString();
    // Writing is allowed again before Retry, so the retried save goes through.
    RegSetHiveReadOnlyForTesting(HKEY_LOCAL_MACHINE, false);
    box->button(QMessageBox::Retry)->click();
  });
  app.ExitInstance();
  EXPECT_EQ(asked, 1);
  // A fresh store reads back from the registry, which proves Retry really saved place 2.
  CLocationStore reread;
  EXPECT_STREQ(reread.GetLocation(2)->name, "Lisbon");
}

// The one argument is a calendar file when it names a file or ends in
// ".ics", made absolute; a number stays the day number of a daily start,
// even where a file has that name.
TEST(StartUp, ACalendarFileArgumentIsToldFromADayNumber) {
  // Files named "45" and "export" exist, so each can be looked up by name as well as by pattern.
  TempDir dir;
  WriteFileBytes(dir.file("45"), "");
  WriteFileBytes(dir.file("export"), "");
  const std::filesystem::path cwd = std::filesystem::current_path();
  // Relative arguments are resolved against this directory.
  std::filesystem::current_path(dir.path());
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{}, ""},
      {{"45"}, ""},
      {{"abc"}, ""},
      {{"45.ics"}, dir.file("45.ics")},
      {{"Birthdays.ICS"}, dir.file("Birthdays.ICS")},
      {{"export"}, dir.file("export")},
      {{dir.file("export")}, dir.file("export")},
      {{"a.ics", "b.ics"}, ""},
  };
  // "45" stays a day number even though a file has that name. "abc" is neither a file nor .ics.
  // "45.ics" does not exist but counts by its suffix, in any letter case. Two arguments give no
  // file at all.
  for (const auto& c : cases)
    EXPECT_EQ(CScdApp::CalendarFileArgument(c.args), c.file)
        << (c.args.empty() ? "" : c.args.front());
  // Restored afterwards so later tests do not resolve paths inside the temporary directory. EXPECT
  // failures do not abort, so this line always runs.
  std::filesystem::current_path(cwd);
}
