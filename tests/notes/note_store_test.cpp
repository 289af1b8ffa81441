/*
 * Tests the notes store against real files in a temporary folder. The tests cover file names and
 * sizes, loading and saving by year and for annual notes, read failures reported once, file modes,
 * the year end, reminders, failed and cut-off saves, recovery of damaged files and the choice of
 * notes folder. A replacement chmod lets one test make every mode change fail. Each fixture test
 * stores its folder under Schedule/Path in a registry of its own. Helper stores save and are
 * destroyed before the store under test reads the files.
 */
#include "orrery/app/settings_store.h"
#include "orrery/notes/note_store.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// While set, chmod fails as on a FAT memory stick that cannot hold the mode.
bool g_refuseModes = false;
}  // namespace

// Calls to chmod in this test program reach this definition. While g_refuseModes is set it fails
// with EPERM. Otherwise it issues the fchmodat system call directly with AT_FDCWD, which acts as
// chmod without calling this function again.
extern "C" int chmod(const char* path, mode_t mode) {
  if (g_refuseModes) {
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fchmodat, AT_FDCWD, path, mode));
}

namespace {

CDateTime Day(int y, int m, int d) { return CDateTime(y, m, d, 12, 0, 0); }

class NoteStoreTest : public ::testing::Test {
protected:
  NoteStoreTest() { app.WriteProfileString("Schedule", "Path", dir.path()); }

  // Writes one note on each date (flagged when asked) through a store of its own.
  void Write(const CDateTime& date, const std::string& dated, const std::string& annual,
             int remind = 0) {
    CNoteStore store;
    store.SetDate(date);
    store.SetDatedText(dated);
    store.SetAnnualText(annual);
    store.SetRemind(remind);
    EXPECT_TRUE(store.SaveChanges());
  }

  TempRegistry reg;
  CSettingsApp app{"Orrery"};
  TempDir dir;
};

TEST(NoteFileNames, FollowTheYearFormat) {
  TempRegistry reg;
  CSettingsApp app("Orrery");
  const struct {
    int year;
    const char* name;
  } cases[] = {
      {2005, "Year2005.scd"}, {987, "Year0987.scd"}, {1, "Year0001.scd"}, {0, ""}, {-5, ""}};
  for (const auto& c : cases) EXPECT_EQ(CNoteStore::YearFileName(c.year), c.name) << c.year;
  EXPECT_EQ(CNoteStore::AnnualFileName(), "Annual.scd");
}

TEST_F(NoteStoreTest, SavesTwelveMonthsAndLoadsThemBack) {
  Write(Day(2005, 3, 5), "Dentist\r\n10:00", "Ann's birthday", 1);
  // Each file holds 1860 bytes for twelve empty months plus the text. "Dentist\r\n10:00" and
  // "Ann's birthday" are 14 bytes each.
  EXPECT_EQ(ReadFileBytes(dir.file("Year2005.scd")).size(), 1860u + 14u);
  EXPECT_EQ(ReadFileBytes(dir.file("Annual.scd")).size(), 1860u + 14u);

  CNoteStore store;
  store.SetDate(Day(2005, 3, 5));
  EXPECT_EQ(store.GetDatedText(), "Dentist\r\n10:00");
  EXPECT_EQ(store.GetAnnualText(), "Ann's birthday");
  EXPECT_EQ(store.GetRemind(), 1);
  store.SetDate(Day(2006, 3, 5));  // another year: no dated notes, same annual ones
  EXPECT_EQ(store.GetDatedText(), "");
  EXPECT_EQ(store.GetAnnualText(), "Ann's birthday");
  EXPECT_FALSE(FileExists(dir.file("Year2006.scd")));

  // An emptied year is 1860 bytes and still loads.
  store.SetDate(Day(2005, 3, 5));
  store.SetDatedText("");
  store.SetRemind(0);
  ASSERT_TRUE(store.SaveChanges());
  EXPECT_EQ(ReadFileBytes(dir.file("Year2005.scd")).size(), 1860u);
  CNoteStore again;
  // SetDate returns true here because the emptied file loads.
  EXPECT_TRUE(again.SetDate(Day(2005, 3, 5)));
  EXPECT_EQ(again.GetDatedText(), "");
}

TEST_F(NoteStoreTest, CorruptOrShortFilesReadAsEmptyAndStayUntouched) {
  Write(Day(2005, 1, 2), "kept?", "");
  const std::string whole = ReadFileBytes(dir.file("Year2005.scd"));
  for (const std::string& bytes :
       {whole.substr(0, 1859), std::string("\xff\xff\xff", 3), std::string()}) {
    WriteFileBytes(dir.file("Year2005.scd"), bytes);
    {
      CNoteStore store;
      EXPECT_FALSE(store.SetDate(Day(2005, 1, 2)));
      EXPECT_EQ(store.GetDatedText(), "");
    }
    EXPECT_EQ(ReadFileBytes(dir.file("Year2005.scd")), bytes);
  }
  // A pipe or a folder in a file's place reads as empty, without waiting.
  std::filesystem::remove(dir.file("Year2005.scd"));
  // A pipe with no writer: a plain blocking open for reading would wait here for ever.
  ASSERT_EQ(mkfifo(dir.file("Year2005.scd").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("Annual.scd"));
  CNoteStore store;
  EXPECT_FALSE(store.SetDate(Day(2005, 1, 2)));
  EXPECT_EQ(store.GetDatedText(), "");
  EXPECT_FALSE(store.LoadAnnualFile());
}

TEST_F(NoteStoreTest, FilesThatAreThereButCannotBeReadAreToldOnceAtLoad) {
  WriteFileBytes(dir.file("Year2005.scd"), std::string("\xff\xff\xff", 3));
  {
    // Damaged bytes are told at the first read, once however often they are read.
    CNoteStore store;
    store.SetDate(Day(2005, 1, 2));
    // GetMarkedDays reads 2005 again, and still only one failure is reported.
    store.GetMarkedDays(2005, 3);
    const auto failures = store.TakeReadFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, dir.file("Year2005.scd"));
    EXPECT_EQ(failures[0].reason, "its content is damaged");
    EXPECT_TRUE(failures[0].damaged);
    store.SetDate(Day(2006, 1, 2));
    // Switching away and back does not report the same file a second time.
    store.SetDate(Day(2005, 1, 2));
    store.GetMarkedDays(2005, 3);
    EXPECT_TRUE(store.TakeReadFailures().empty());
  }
  std::filesystem::remove(dir.file("Year2005.scd"));
  ASSERT_EQ(mkfifo(dir.file("Year2005.scd").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("Annual.scd"));
  std::filesystem::create_directory(dir.file("Year2006.scd"));
  CNoteStore store;
  store.SetDate(Day(2005, 12, 30));
  // From 31 December the reminders reach into 2006, so that year's file is read too. The annual
  // file comes first in the list because the store loads it when it starts.
  store.SetDate(Day(2005, 12, 31));
  EXPECT_EQ(store.GetReminders(), "");  // reads the next year aside
  std::vector<std::pair<std::string, std::string>> told;
  for (const CNoteStore::ReadFailure& f : store.TakeReadFailures())
    told.emplace_back(f.file, f.reason);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {dir.file("Annual.scd"), "it is a folder"},  // loaded first, at the store's start
      {dir.file("Year2005.scd"), "it is a pipe"},
      {dir.file("Year2006.scd"), "it is a folder"}};
  EXPECT_EQ(told, expected);
  EXPECT_TRUE(store.TakeReadFailures().empty());

  if (geteuid() != 0) {  // modes bind everyone but root
    for (const char* name : {"Year2005.scd", "Annual.scd", "Year2006.scd"})
      std::filesystem::remove(dir.file(name));
    Write(Day(2005, 1, 2), "secret", "");
    // ::chmod names the replacement above, which passes the call on while g_refuseModes is false.
    ASSERT_EQ(::chmod(dir.file("Year2005.scd").c_str(), 0), 0);
    CNoteStore refused;
    refused.SetDate(Day(2005, 1, 2));
    const auto failures = refused.TakeReadFailures();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures[0].file, dir.file("Year2005.scd"));
    // The reason is the system's text for EACCES.
    EXPECT_EQ(failures[0].reason, std::strerror(EACCES));
  }
}

TEST_F(NoteStoreTest, NewNotesFilesArePrivateAndAnOldFileKeepsItsMode) {
  // Under umask 022, new files must still come out 0600. A file already set to 0640 keeps that
  // mode when it is replaced.
  const mode_t old = umask(022);
  auto mode = [&](const char* name) {
    struct stat st {};
    EXPECT_EQ(stat(dir.file(name).c_str(), &st), 0) << name;
    return st.st_mode & 0777;
  };
  Write(Day(2005, 7, 1), "mine", "mine too");
  EXPECT_EQ(mode("Year2005.scd"), 0600u);
  EXPECT_EQ(mode("Annual.scd"), 0600u);
  ASSERT_EQ(::chmod(dir.file("Year2005.scd").c_str(), 0640), 0);
  Write(Day(2005, 7, 2), "shared on purpose", "");
  EXPECT_EQ(mode("Year2005.scd"), 0640u);
  umask(old);
  // Only the year and annual files may have ".scd" in their names, so no temporary copy of them is
  // left.
  int files = 0;  // no temporary is left behind
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.path().filename().string().find(".scd") != std::string::npos;
  EXPECT_EQ(files, 2);
}

TEST_F(NoteStoreTest, CrossingTheYearEndSavesTheOldYearAndLoadsTheNew) {
  Write(Day(2006, 1, 1), "New year", "");
  CNoteStore store;
  store.SetDate(Day(2005, 12, 31));
  store.SetDatedText("Old year's eve");
  // Moving to 2006 saves the typed 2005 text first, and SetDate returns true because both the save
  // and the load worked.
  EXPECT_TRUE(store.SetDate(Day(2006, 1, 1)));
  EXPECT_EQ(store.GetDatedText(), "New year");
  EXPECT_TRUE(store.SetDate(Day(2005, 12, 31)));
  EXPECT_EQ(store.GetDatedText(), "Old year's eve");
  EXPECT_FALSE(store.SaveFailed());
}

TEST_F(NoteStoreTest, RemindersOfTheNextFiveDaysAcrossTheYearEnd) {
  // From 29 December the list covers the next five days, 30 December to 3 January; 4 January is
  // the sixth day, and 29 December itself is left out. An unflagged day and a flagged but empty
  // day are not listed.
  Write(Day(2005, 12, 29), "today", "", 1);  // the day itself: not listed
  Write(Day(2005, 12, 30), "Pack", "Bob's birthday", 1);
  Write(Day(2005, 12, 31), "Party", "", 0);         // not flagged
  Write(Day(2006, 1, 1), "", "New Year's Day", 1);  // annual notes alone
  Write(Day(2006, 1, 2), "", "", 1);                // flagged but empty
  Write(Day(2006, 1, 3), "Back to work", "", 1);
  Write(Day(2006, 1, 4), "Too far", "", 1);  // sixth day
  {
    // Flagged in the annual file in another year: its annual notes are
    // listed in every year, without the unflagged dated notes of the day.
    CNoteStore store;
    store.SetDate(Day(2006, 12, 31));
    store.SetAnnualText("Flagged in 2006");
    store.SetRemind(1);
    EXPECT_TRUE(store.SaveChanges());
  }
  CNoteStore store;
  store.SetDate(Day(2005, 12, 29));
  // Fri 30 December lists its dated and annual notes. Sat 31 December has only the annual note
  // flagged in 2006, since its dated "Party" is unflagged. Sun 1 January has its annual note, Mon
  // 2 January is empty, and Tue 3 January has "Back to work".
  EXPECT_EQ(store.GetReminders(),
            "And Don't Forget...\r\n(Fri) - Pack\r\nBob's birthday\r\n(Sat) - Flagged in 2006"
            "\r\n(Sun) - New Year's Day\r\n(Tue) - Back to work");
  // A year without a year file of its own.
  store.SetDate(Day(2027, 12, 29));
  // In 2027 no dated notes apply, which leaves the annual notes of Thu 30 December, Fri 31
  // December and Sat 1 January.
  EXPECT_EQ(store.GetReminders(),
            "And Don't Forget...\r\n(Thu) - Bob's birthday\r\n(Fri) - Flagged in 2006"
            "\r\n(Sat) - New Year's Day");
  // Reading reminders for 2027 does not create its year file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("Year2027.scd")));
  store.SetDate(Day(2005, 12, 29));
  EXPECT_EQ(store.GetDate(), Day(2005, 12, 29));
  EXPECT_EQ(store.GetDatedText(), "today");
  store.SetDate(Day(2005, 12, 30));
  EXPECT_EQ(store.GetDatedText(), "Pack");

  store.SetDate(Day(2006, 6, 1));
  EXPECT_EQ(store.GetReminders(), "");
}

TEST_F(NoteStoreTest, FailedSavesNeverLetNotesBeReplaced) {
  TempDir other;
  const std::string gone = dir.file("gone");
  std::filesystem::create_directory(gone);
  CNoteStore store;
  ASSERT_TRUE(store.SetPersonalDirectory(gone));
  store.SetDate(Day(2005, 12, 31));
  store.SetDatedText("unsaved");
  store.SetAnnualText("unsaved too");
  std::filesystem::remove(gone);  // the folder vanishes (an unplugged drive)

  // Leaving 2005 needs a save, which fails, so the store stays on 31 December with the text
  // unsaved.
  EXPECT_FALSE(store.SetDate(Day(2006, 1, 1)));
  EXPECT_TRUE(store.SaveFailed());
  EXPECT_EQ(store.GetDate(), Day(2005, 12, 31));
  EXPECT_EQ(store.GetDatedText(), "unsaved");

  // Moving within 2005 and reading the reminders both keep the unsaved text.
  store.SetDate(Day(2005, 12, 29));
  store.GetReminders();
  store.SetDate(Day(2005, 12, 31));
  EXPECT_EQ(store.GetDatedText(), "unsaved");

  // While unsaved changes cannot be written, a new folder is refused, and both the directory and
  // the profile stay on the missing one.
  EXPECT_FALSE(store.SetPersonalDirectory(other.path()));
  EXPECT_EQ(store.GetDirectory(), gone + "/");
  EXPECT_EQ(app.GetProfileString("Schedule", "Path"), gone);
  EXPECT_FALSE(store.SaveChanges());

  // Once the folder is back, the notes reach it.
  std::filesystem::create_directory(gone);
  EXPECT_TRUE(store.SaveChanges());
  EXPECT_FALSE(store.SaveFailed());
  // Once the changes are saved the folder can change freely, and back in the first folder both
  // texts are there.
  EXPECT_TRUE(store.SetPersonalDirectory(other.path()));
  EXPECT_TRUE(store.SetPersonalDirectory(gone));
  store.SetDate(Day(2005, 12, 31));
  EXPECT_EQ(store.GetDatedText(), "unsaved");
  EXPECT_EQ(store.GetAnnualText(), "unsaved too");
}

// A year file with "Month m" on the first of every month, cut inside June.
std::string YearCutInJune() {
  std::string year;
  for (int m = 1; m <= 12; ++m) {
    const std::string text = "Month " + std::to_string(m);
    // Each month is one length byte, the 7-byte text, four zero bytes and 150 more: 162 bytes,
    // which is 155 + 7.
    year += static_cast<char>(text.size()) + text + std::string(4, '\0');
    year += std::string(30 * 5, '\0');
  }
  // 5 × 162 + 3 = 813 bytes keeps January to May whole plus three bytes of June.
  return year.substr(0, 5 * (155 + 7) + 3);
}

TEST_F(NoteStoreTest, RecoveringADamagedFileKeepsItAsideAndShowsTheWholeMonths) {
  const std::string cut = YearCutInJune();
  WriteFileBytes(dir.file("Year2005.scd"), cut);
  WriteFileBytes(dir.file("Year2004.scd"), cut);
  CNoteStore store;
  store.SetDate(Day(2005, 7, 1));
  store.SetDatedText("typed meanwhile");
  store.GetMarkedDays(2004, 1);
  // There are two failures: 2005, the store's own year, and 2004, read aside by GetMarkedDays.
  ASSERT_EQ(store.TakeReadFailures().size(), 2u);

  // The store's own year: the months show at once, under what was typed.
  CNoteStore::Recovery result;
  ASSERT_TRUE(store.RecoverFile(dir.file("Year2005.scd"), &result)) << result.error;
  EXPECT_EQ(result.months, 5);
  EXPECT_EQ(ReadFileBytes(result.keptAs), cut);
  // July lies past the cut, so the text typed for 1 July stays.
  EXPECT_EQ(store.GetDatedText(), "typed meanwhile");
  store.SetDate(Day(2005, 5, 1));
  EXPECT_EQ(store.GetDatedText(), "Month 5");
  EXPECT_TRUE(store.TakeDamageReports().empty());  // told by the recovery itself
  // June was cut off, so it is not recovered and has no marked days.
  EXPECT_FALSE(store.GetMarkedDays(2005, 6));

  // Another year, read aside.
  ASSERT_TRUE(store.RecoverFile(dir.file("Year2004.scd"), &result)) << result.error;
  EXPECT_EQ(result.months, 5);
  EXPECT_EQ(ReadFileBytes(result.keptAs), cut);
  EXPECT_NE(result.keptAs, dir.file("Year2004.scd"));
  {
    CNoteStore fresh;
    fresh.SetDate(Day(2004, 3, 1));
    EXPECT_EQ(fresh.GetDatedText(), "Month 3");
    fresh.SetDate(Day(2005, 7, 1));
    // A fresh store also sees the typed text, so the recovery saved the store's pending edit as
    // well, and neither year reports a failure now.
    EXPECT_EQ(fresh.GetDatedText(), "typed meanwhile");
    EXPECT_TRUE(fresh.TakeReadFailures().empty());
  }

  // Nothing to recover: a file that reads, or none.
  EXPECT_FALSE(store.RecoverFile(dir.file("Year2004.scd"), &result));
  EXPECT_EQ(result.error, "it can be read whole again");
  EXPECT_FALSE(store.RecoverFile(dir.file("Year1999.scd"), &result));
  EXPECT_NE(result.error.find("no such file"), std::string::npos) << result.error;
  // Nothing that reads: the file stays as it is.
  WriteFileBytes(dir.file("Year2003.scd"), "no notes");
  EXPECT_FALSE(store.RecoverFile(dir.file("Year2003.scd"), &result));
  EXPECT_EQ(result.error, "not even its first month can be read; it is left as it is");
  EXPECT_EQ(ReadFileBytes(dir.file("Year2003.scd")), "no notes");
}

TEST_F(NoteStoreTest, AnotherFolderTakesTheChangesAndTheOldOneStaysAsItWas) {
  Write(Day(2005, 1, 1), "saved before", "yearly");
  const std::string before = ReadFileBytes(dir.file("Year2005.scd"));
  TempDir empty, own;
  // The own folder gets a note on 3 January of its own before the profile points back at dir.
  app.WriteProfileString("Schedule", "Path", own.path());
  Write(Day(2005, 1, 3), "its own", "");
  app.WriteProfileString("Schedule", "Path", dir.path());

  CNoteStore store;
  store.SetDate(Day(2005, 1, 2));
  store.SetDatedText("typed");
  std::string error;
  // A file path is refused, and the store stays on dir.
  EXPECT_FALSE(store.AdoptDirectory(dir.file("Year2005.scd"), &error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
  EXPECT_EQ(store.GetDirectory(), dir.path() + "/");

  // An empty folder gets the notes files first, then the changes.
  ASSERT_TRUE(store.AdoptDirectory(empty.path(), &error)) << error;
  EXPECT_EQ(store.GetDirectory(), empty.path() + "/");
  EXPECT_EQ(app.GetProfileString("Schedule", "Path"), empty.path());
  // The notes files are copied, not moved, so the old folder's year file is unchanged.
  EXPECT_EQ(ReadFileBytes(dir.file("Year2005.scd")), before);
  {
    CNoteStore fresh;
    fresh.SetDate(Day(2005, 1, 1));
    EXPECT_EQ(fresh.GetDatedText(), "saved before");
    EXPECT_EQ(fresh.GetAnnualText(), "yearly");
    fresh.SetDate(Day(2005, 1, 2));
    EXPECT_EQ(fresh.GetDatedText(), "typed");
  }

  // A folder with notes of its own keeps them, under the changes; the
  // folder left behind has vanished meanwhile.
  std::filesystem::remove_all(empty.path());
  store.SetDatedText("typed again");
  // The own folder keeps its files and takes only the store's changes. 3 January keeps "its own"
  // there, and 1 January reads empty because that note lives only in dir. Nothing is left unsaved
  // after adopting.
  ASSERT_TRUE(store.AdoptDirectory(own.path(), &error)) << error;
  EXPECT_EQ(store.GetDatedText(), "typed again");
  store.SetDate(Day(2005, 1, 3));
  EXPECT_EQ(store.GetDatedText(), "its own");
  store.SetDate(Day(2005, 1, 1));
  EXPECT_EQ(store.GetDatedText(), "");
  EXPECT_TRUE(store.GetUnsavedFiles().empty());
}

TEST_F(NoteStoreTest, ASaveCutOffHalfwayLeavesThePreviousFileWhole) {
  Write(Day(2005, 7, 1), "old notes", "");
  const std::string before = ReadFileBytes(dir.file("Year2005.scd"));

  CNoteStore store;
  store.SetDate(Day(2005, 7, 1));
  // 6000 bytes plus the 1860 of an empty year exceed the 4096-byte limit set below.
  store.SetDatedText(std::string(6000, 'x'));
  // Writes past 4 KB fail from here on, as on a full disk.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with the
  // signal ignored, the write fails with EFBIG instead.
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = store.SaveChanges();
  // Restores the limit and the signal before any expectation, so the later writes in this test
  // work.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileBytes(dir.file("Year2005.scd")), before);
  std::vector<std::string> names;  // no temporary file left behind
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename() != ".notes.lock") names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Year2005.scd"});
  EXPECT_TRUE(store.SaveChanges());  // still modified, so the next save writes it
  CNoteStore again;
  again.SetDate(Day(2005, 7, 1));
  EXPECT_EQ(again.GetDatedText(), std::string(6000, 'x'));
}

TEST_F(NoteStoreTest, SavesWhereTheFileSystemRefusesFileModes) {
  Write(Day(2005, 7, 1), "old notes", "");
  for (const char* text : {"new notes", "newer notes"}) {  // a new annual file, then both replaced
    CNoteStore store;
    store.SetDate(Day(2005, 7, 1));
    store.SetDatedText(text);
    store.SetAnnualText(text);
    // With every chmod failing, the save must still succeed, both when it creates a file and when
    // it replaces one.
    g_refuseModes = true;
    const bool saved = store.SaveChanges();
    g_refuseModes = false;
    EXPECT_TRUE(saved) << text;
    CNoteStore again;
    again.SetDate(Day(2005, 7, 1));
    EXPECT_EQ(again.GetDatedText(), text);
    EXPECT_EQ(again.GetAnnualText(), text);
  }
}

// Installed programs (or ones in a folder the user may not write) keep the
// notes in the user's data folder, never beside themselves in /usr/bin.
TEST(NotePersonalDirectory, InstalledProgramsDefaultToTheUsersDataFolder) {
  struct Case {
    bool installed, writable;
    const char* expected;
  };
  // Only a program that is not installed and whose folder is writable keeps its notes beside
  // itself. Every other case gets the data folder with "lumen-almanac/" added.
  const Case cases[] = {
      {false, true, "/home/u/build/bin/"},
      {false, false, "/home/u/.local/share/lumen-almanac/"},
      {true, true, "/home/u/.local/share/lumen-almanac/"},
      {true, false, "/home/u/.local/share/lumen-almanac/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultPersonalDirectory("/home/u/build/bin/", c.installed, c.writable,
                                       "/home/u/.local/share"),
              c.expected)
        << "installed " << c.installed << ", writable " << c.writable;
}

TEST(NotePersonalDirectory, DefaultsToTheProgramFolderAndKeepsTheValueAsWritten) {
  TempRegistry reg;
  CSettingsApp app("Orrery");
  {
    CNoteStore store;
    // With nothing under Schedule/Path, the store uses the program's folder and writes it to the
    // profile.
    EXPECT_EQ(store.GetDirectory(), PathDirectory(GetModuleFileName()));
    EXPECT_EQ(app.GetProfileString("Schedule", "Path"), PathDirectory(GetModuleFileName()));
  }
  TempDir dir;
  const std::string notes = dir.file("Notes");
  std::filesystem::create_directory(notes);
  app.WriteProfileString("Schedule", "Path", notes);
  CNoteStore store;
  // The profile value is kept as written, while the directory gets a trailing slash.
  EXPECT_EQ(store.GetDirectory(), notes + "/");
  EXPECT_EQ(app.GetProfileString("Schedule", "Path"), notes);

  // An empty path is refused.
  EXPECT_FALSE(store.SetPersonalDirectory(""));
  EXPECT_TRUE(store.SetPersonalDirectory(dir.path()));
  EXPECT_EQ(app.GetProfileString("Schedule", "Path"), dir.path());
  store.SetDate(Day(2005, 5, 5));
  store.SetDatedText("here");
  EXPECT_TRUE(store.SaveChanges());
  EXPECT_TRUE(FileExists(dir.file("Year2005.scd")));
}

}  // namespace
