/*
 * Tests for CQuoteList, which keeps up to six quotation-file slots and the current choice in the
 * settings registry. Each test gets a fresh TempRegistry and TempDir from the fixture. It builds
 * quotation files by serializing a CGenNote through a CArchive, then drives the list through
 * AddFile, SetCurrent, SetDate, RemoveFile, SaveList and LoadList. What was stored is read back
 * through CSettingsApp: the machine-profile sections QFile0 to QFile5 for the slots, and the
 * user's Options\Quote value for the choice. Several tests build a second CQuoteList on the same
 * registry to check what a later start sees.
 */
#include "orrery/app/settings_store.h"
#include "orrery/quotes/quote_list.h"
#include "platform/archive.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Members are declared registry first, so the TempRegistry exists before the CSettingsApp and
// TempDir are constructed and outlives both.
class QuoteListTest : public ::testing::Test {
protected:
  // The machine-wide profile lives below HKEY_LOCAL_MACHINE\Software, which
  // every installed system has.
  QuoteListTest() {
    HKEY software = nullptr;
    // The handle is only needed to make the key exist, so it is closed straight away.
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software", KEY_ALL_ACCESS, &software);
    RegCloseKey(software);
  }

  // A quotation file whose every day gives quote.
  std::string MakeFile(const std::string& name, const std::string& title,
                       const std::string& quote = "Carpe diem.") {
    // The title, subtitle and default quote set here are what the list later gives through
    // GetCurrentTitle, GetCurrentSubtitle, GetTitle and GetDailyQuote.
    CGenNote document;
    document.SetTitle(title);
    document.SetSubtitle("Sub " + title);
    document.SetDefaultQuote(quote);
    CFile file;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(file.Open(dir.file(name), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    document.Serialize(ar);
    ar.Close();
    return dir.file(name);
  }
  std::string Machine(int section, const char* entry) {
    return app.GetMachineProfileString("QFile" + std::to_string(section), entry, "<none>");
  }

  TempRegistry reg;
  CSettingsApp app{"Orrery"};
  TempDir dir;
};

TEST_F(QuoteListTest, FreshRegistryHasNoQuotation) {
  CQuoteList list;
  EXPECT_EQ(list.GetCurrent(), 0);
  // Indexes 0 and 7 lie outside slots 1 to 6 but still give an empty path rather than failing.
  for (int i = 0; i <= 7; ++i) EXPECT_EQ(list.GetFullPath(i), "") << i;
  EXPECT_EQ(list.GetCurrentTitle(), "");
  // With no current file, a date still gives an empty quotation, and nothing is marked modified.
  list.SetDate(CDateTime(2005, 3, 5));
  EXPECT_EQ(list.GetDailyQuote(), "");
  EXPECT_FALSE(list.IsModified());
}

TEST_F(QuoteListTest, ChangesReachTheRegistryAtTheNextDailyQuotation) {
  const std::string path = MakeFile("wisdom.day", "Wisdom");
  {
    CQuoteList list;
    ASSERT_EQ(list.AddFile(path), 1);
    EXPECT_TRUE(list.SetCurrent(1));
    EXPECT_EQ(list.GetCurrentTitle(), "Wisdom");
    EXPECT_EQ(list.GetCurrentSubtitle(), "Sub Wisdom");
    EXPECT_EQ(Machine(0, "File"), "<none>");
    EXPECT_EQ(app.GetProfileInt("Options", "Quote", -1), -1);

    // Adding and choosing a file wrote nothing to the registry. Fetching the daily quotation is
    // what stores the slots and the choice, and it clears IsModified.
    list.SetDate(CDateTime(2005, 3, 5));
    EXPECT_EQ(list.GetDailyQuote(), "Carpe diem.");
    EXPECT_FALSE(list.IsModified());
    // The folder and the file name are stored as separate entries, the folder with a trailing
    // slash.
    EXPECT_EQ(Machine(0, "Path"), dir.path() + "/");
    EXPECT_EQ(Machine(0, "File"), "wisdom.day");
    EXPECT_EQ(Machine(0, "Title"), "Wisdom");
    // Unused slot sections get an empty File entry, not an absent one, so a stale name cannot
    // survive from an earlier list.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Machine(n, "File"), "") << n;
    // The choice is a per-user value, while the slots live in the machine profile.
    EXPECT_EQ(app.GetProfileInt("Options", "Quote", -1), 1);
  }
  CQuoteList again;  // the next start loads the same file
  EXPECT_EQ(again.GetCurrent(), 1);
  again.SetDate(CDateTime(2005, 3, 5));
  EXPECT_EQ(again.GetDailyQuote(), "Carpe diem.");

  // A file that no longer reads gives no quotation; the current title stays
  // its slot's, and the failure is told once for that file.
  WriteFileBytes(path, "NOTAQF1");
  EXPECT_FALSE(again.SetCurrent(1));
  EXPECT_EQ(again.GetDailyQuote(), "");
  EXPECT_EQ(again.GetCurrentTitle(), "Wisdom");
  // TakeLoadFailure hands over the failure record and clears it. That is why the second failed
  // SetCurrent on the same file gives an empty path. missing is false because the file still
  // exists but does not parse.
  CQuoteList::LoadFailure failure = again.TakeLoadFailure();
  EXPECT_EQ(failure.path, path);
  EXPECT_FALSE(failure.missing);
  EXPECT_FALSE(again.IsMissing(1));
  EXPECT_FALSE(again.SetCurrent(1));
  EXPECT_EQ(again.TakeLoadFailure().path, "");
  // Slot 0 means no quotation: SetCurrent(0) returns false and the current title becomes empty.
  EXPECT_FALSE(again.SetCurrent(0));
  EXPECT_EQ(again.GetCurrentTitle(), "");

  // Gone: the next start tells it, as missing.
  std::filesystem::remove(path);
  CQuoteList later;
  // IsMissing reports slot 1 once its file is deleted. An empty slot is not counted as missing.
  EXPECT_TRUE(later.IsMissing(1));
  EXPECT_FALSE(later.IsMissing(2));  // an empty slot
  // The result is not checked here; only the failure record and the kept title matter.
  later.SetCurrent(1);
  failure = later.TakeLoadFailure();
  EXPECT_EQ(failure.path, path);
  EXPECT_TRUE(failure.missing);
  EXPECT_EQ(later.GetCurrentTitle(), "Wisdom");
}

TEST_F(QuoteListTest, AddingReusesAMatchingSlotAndReplacesSlotSixWhenFull) {
  CQuoteList list;
  std::string paths[7];
  for (int i = 0; i < 7; ++i) paths[i] = MakeFile("q" + std::to_string(i) + ".day", "");
  // Six files fill slots 1 to 6 in order. An empty title reads back as "Untitled Quotation File".
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.AddFile(paths[i]), i + 1);
  EXPECT_EQ(list.GetTitle(3), "Untitled Quotation File");

  // The same file again, spelt in another case (as a case-blind file
  // system serves it), refreshes its own slot.
  const std::string upper = MakeFile("Q2.DAY", "Now titled");
  // With every slot full, AddFile matches the existing slot 3 case-blind instead of taking a new
  // one, and stores the new spelling and title there.
  EXPECT_EQ(list.AddFile(upper), 3);
  EXPECT_EQ(list.GetTitle(3), "Now titled");
  EXPECT_EQ(list.GetFullPath(3), upper);

  // A seventh distinct file replaces only slot 6; slot 5 still holds the fifth file.
  EXPECT_EQ(list.AddFile(paths[6]), 6);
  EXPECT_EQ(list.GetFullPath(6), paths[6]);
  EXPECT_EQ(list.GetFullPath(5), paths[4]);

  // A missing file, a FIFO and a file with an unknown header are each refused with 0 and leave
  // slot 6 unchanged.
  EXPECT_EQ(list.AddFile(dir.file("missing.day")), 0);
  // The FIFO has no writer, so a list that opened it for reading could block; the check expects an
  // immediate refusal.
  ASSERT_EQ(mkfifo(dir.file("pipe.day").c_str(), 0600), 0);
  EXPECT_EQ(list.AddFile(dir.file("pipe.day")), 0);  // refused without waiting for a writer
  WriteFileBytes(dir.file("bad.day"), "LMAQF99 and more");
  EXPECT_EQ(list.AddFile(dir.file("bad.day")), 0);
  EXPECT_EQ(list.GetFullPath(6), paths[6]);
}

TEST_F(QuoteListTest, PathsAreKeptWithoutDotFolders) {
  std::filesystem::create_directory(dir.file("sub"));
  const std::string path = MakeFile("q.day", "Q");
  CQuoteList list;
  // "." and ".." components and doubled slashes are dropped before the path is stored and matched,
  // so all three spellings land in slot 1.
  EXPECT_EQ(list.AddFile(dir.path() + "/./sub/../q.day"), 1);
  EXPECT_EQ(list.GetFullPath(1), path);
  EXPECT_EQ(list.AddFile(path), 1);  // the same file, so the same slot
  EXPECT_EQ(list.AddFile(dir.path() + "/sub/..//q.day"), 1);
}

TEST_F(QuoteListTest, LongTitlesAreCutToWhatReadsBack) {
  // 149 bytes is the longest title that survives a save and reload. A cut never splits a two-byte
  // UTF-8 character: 146 'a' plus two é is 150 bytes and keeps one é, 148 bytes.
  const struct {
    std::string title, kept;
  } cases[] = {
      {std::string(149, 't'), std::string(149, 't')},
      {std::string(200, 't'), std::string(149, 't')},  // the longest that reads back
      {std::string(146, 'a') + "\xc3\xa9\xc3\xa9",
       std::string(146, 'a') + "\xc3\xa9"},  // whole characters
  };
  // Each case rewrites the same q.day, so AddFile finds it in slot 1 again and the new title
  // replaces the old one.
  for (const auto& c : cases) {
    {
      CQuoteList list;
      ASSERT_EQ(list.AddFile(MakeFile("q.day", c.title)), 1);
      // The cut already applies in memory, before SaveList, so the shown title and the stored one
      // agree.
      EXPECT_EQ(list.GetTitle(1), c.kept);
      list.SaveList();
    }
    EXPECT_EQ(CQuoteList().GetTitle(1), c.kept);
  }
}

// The first pair differ only in letter case, a non-ASCII letter included, so they share slot 1.
// The second pair are different letters, and the third only share a prefix, so each takes slot 2.
TEST_F(QuoteListTest, PathsMatchWithoutCaseWholeCharacterByCharacter) {
  const struct {
    const char* first;
    const char* second;
    int slot;
  } cases[] = {
      {"\xc3\x84pfel.day", "\xc3\xa4PFEL.DAY", 1},  // Äpfel / äPFEL
      {"\xc3\x84.day", "\xc3\xa5.day", 2},          // Ä / å: one byte apart
      {"plain.day", "plain.day.day", 2},
  };
  for (const auto& c : cases) {
    CQuoteList list;
    ASSERT_EQ(list.AddFile(MakeFile(c.first, "first")), 1) << c.first;
    EXPECT_EQ(list.AddFile(MakeFile(c.second, "second")), c.slot) << c.second;
    // Removing from slot 6 downward keeps the remaining slot numbers valid, since removal shifts
    // later slots down.
    for (int slot = 6; slot >= 1; --slot) list.RemoveFile(slot);
  }
}

TEST_F(QuoteListTest, LongPathsAreKeptWhileTheListCanStoreThem) {
  std::string deep = dir.path();
  while (deep.size() < 120) deep += "/folder-of-quotations";
  std::filesystem::create_directories(deep);
  CQuoteList list;
  const std::string path = deep + "/a.day";
  std::filesystem::copy_file(MakeFile("a.day", "Deep"), path);
  // The path really passes 99 bytes, so the case covers paths longer than that. It is still stored
  // and reads back in a new list after SaveList.
  EXPECT_GT(path.size(), 99u);
  EXPECT_EQ(list.AddFile(path), 1);
  EXPECT_EQ(list.GetFullPath(1), path);
  list.SaveList();
  CQuoteList again;
  EXPECT_EQ(again.GetFullPath(1), path);

  while (deep.size() < 160) deep += "/folder-of-quotations";
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(path, deep + "/a.day");
  EXPECT_EQ(list.AddFile(deep + "/a.day"), 0);  // its folder would not read back
}

TEST_F(QuoteListTest, RemovingClosesTheGap) {
  const struct {
    // result is the slot RemoveFile returns: the removed slot when a later file moves into it, the
    // slot before when the last was removed, 0 when the list becomes empty.
    int files, removed, result;
    const char* left;
  } cases[] = {
      {3, 2, 2, "q0.day q2.day"},
      {3, 3, 2, "q0.day q1.day"},
      {1, 1, 0, ""},
      {6, 6, 5, "q0.day q1.day q2.day q3.day q4.day"},
      {6, 1, 1, "q1.day q2.day q3.day q4.day q5.day"},
  };
  for (const auto& c : cases) {
    CQuoteList list;
    for (int i = 0; i < c.files; ++i) list.AddFile(MakeFile("q" + std::to_string(i) + ".day", "T"));
    // Saving first gives LoadList a full stored list to return to later in the case.
    list.SaveList();
    EXPECT_EQ(list.RemoveFile(c.removed), c.result) << c.files << " " << c.removed;
    // Removal marks the list modified even just after a save.
    EXPECT_TRUE(list.IsModified());
    std::string left;
    for (int slot = 1; slot <= 6; ++slot) {
      const std::string full = list.GetFullPath(slot);
      if (!full.empty()) left += (left.empty() ? "" : " ") + full.substr(full.rfind('/') + 1);
    }
    EXPECT_EQ(left, c.left);
    // After removal, slot 6 is always empty, since every case removes exactly one file.
    EXPECT_EQ(list.GetTitle(6), "");
    list.LoadList();  // back to the stored list for the next case
    for (int slot = 6; slot >= 1; --slot) list.RemoveFile(slot);
    // Saving the emptied list leaves no stored slots for the next case.
    list.SaveList();
  }
}

}  // namespace
