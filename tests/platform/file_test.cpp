/*
 * Checks the POSIX file layer: CFile share modes within one process and across processes, the
 * causes it reports for failed opens, and CreateUnique's random names and permission bits. It also
 * checks splitting of path strings and the order in which FindDataFile searches its folders. The
 * ReplaceFileContent tests cover keeping an existing file's mode, replacing rather than following
 * links, and clearing away aged temporaries left beside the file. Each test works in its own
 * TempDir, and any test that changes the umask or the environment restores it.
 */
#include "platform/file.h"
#include "platform/paths.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// kCreate truncates an existing file; kCreateKeep adds modeNoTruncate so an existing file keeps
// its contents.
constexpr unsigned kRead = CFile::modeRead;
constexpr unsigned kWrite = CFile::modeWrite;
constexpr unsigned kCreate = CFile::modeCreate | CFile::modeWrite;
constexpr unsigned kCreateKeep = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite;
}  // namespace

TEST(File, ShareModesDecideWhetherASecondOpenSucceeds) {
  struct Case {
    unsigned first, second;
    bool secondOpens;
    const char* what;
  };
  const Case cases[] = {
      {kRead | CFile::shareDenyNone, kRead | CFile::shareDenyNone, true, "two sharing readers"},
      {kRead | CFile::shareDenyNone, kRead | CFile::shareExclusive, false,
       "exclusive reader while a reader holds it"},
      {kRead | CFile::shareDenyNone, kCreate | CFile::shareExclusive, false,
       "exclusive creation while a reader holds it"},
      {kRead | CFile::shareExclusive, kRead | CFile::shareDenyNone, false,
       "reader while an exclusive open holds it"},
      {kRead | CFile::shareDenyNone, kCreateKeep | CFile::shareDenyWrite, true,
       "saving beside a sharing reader"},
      {kRead | CFile::shareDenyWrite, kWrite | CFile::shareDenyNone, false,
       "writer while a reader denies writing"},
      {kRead | CFile::shareDenyWrite, kRead | CFile::shareDenyNone, true,
       "reader while a reader denies writing"},
      {kWrite | CFile::shareDenyWrite, kRead | CFile::shareDenyWrite, false,
       "reader denying writes while a writer holds it"},
      {kRead | CFile::shareCompat, kRead | CFile::shareDenyNone, false,
       "compatibility mode is exclusive"},
  };
  // Each case gets a fresh directory and file, so nothing held over from an earlier case can cause
  // a sharing conflict.
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("f.bin");
    WriteFileBytes(path, "data");
    CFile a, b;
    ASSERT_TRUE(a.Open(path, c.first)) << c.what;
    // The cause starts at none, so the check below proves that a refused open actually set
    // sharingViolation.
    CFileException::Cause cause = CFileException::none;
    EXPECT_EQ(b.Open(path, c.second, &cause), c.secondOpens) << c.what;
    if (!c.secondOpens) {
      EXPECT_EQ(cause, CFileException::sharingViolation) << c.what;
    }
    // A refused open never truncated the file.
    a.Close();
    b.Close();
    // The file is empty only if the second open created it with truncation and succeeded; "saving
    // beside a sharing reader" uses kCreateKeep, so its data survives.
    EXPECT_EQ(ReadFileBytes(path).empty(), (c.second & CFile::modeCreate) &&
                                               !(c.second & CFile::modeNoTruncate) && c.secondOpens)
        << c.what;
    // Once both are closed the file opens exclusively again.
    CFile again;
    // An exclusive open succeeding here shows that closing both handles released every share lock.
    EXPECT_TRUE(again.Open(path, kRead | CFile::shareExclusive)) << c.what;
  }
}

TEST(File, ExclusiveOpenFailsWhileAnotherProcessHoldsTheFile) {
  TempDir dir;
  const std::string path = dir.file("held.txt");
  WriteFileBytes(path, "x");
  // Two pipes order the steps: the child reports on ready that its open worked, then blocks on
  // release until the parent has finished trying.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CFile held;
    const char ok = held.Open(path, kRead | CFile::shareDenyNone) ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  CFile mine;
  // The child's handle blocks an exclusive open but not a sharing one, so the share rules hold
  // across processes too.
  EXPECT_FALSE(mine.Open(path, kRead | CFile::shareExclusive));
  EXPECT_TRUE(mine.Open(path, kRead | CFile::shareDenyNone));
  mine.Close();
  (void)!write(release[1], "x", 1);
  int status = 0;
  // Waiting for the child to exit ensures its handle is closed before the final exclusive open is
  // tried.
  waitpid(child, &status, 0);
  EXPECT_TRUE(mine.Open(path, kRead | CFile::shareExclusive));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(File, ReportsWhyAnOpenFailed) {
  TempDir dir;
  CFile f;
  CFileException::Cause cause = CFileException::none;
  EXPECT_FALSE(f.Open(dir.file("missing"), kRead, &cause));
  EXPECT_EQ(cause, CFileException::fileNotFound);
  // A directory is refused as accessDenied, not as fileNotFound.
  EXPECT_FALSE(f.Open(dir.path(), kRead, &cause));
  EXPECT_EQ(cause, CFileException::accessDenied);
  // A pipe nobody writes to is refused at once rather than waited on.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // Opening a FIFO for reading with no writer would normally block; here it fails at once.
  EXPECT_FALSE(f.Open(dir.file("pipe"), kRead | CFile::shareDenyNone, &cause));
  EXPECT_EQ(cause, CFileException::accessDenied);
  EXPECT_FALSE(f.Open(dir.file("pipe"), kCreate | CFile::shareExclusive, &cause));
  // Device files such as /dev/null are refused as well.
  EXPECT_FALSE(f.Open("/dev/null", kRead, &cause));
  EXPECT_FALSE(f.Open(dir.file("no/such/dir/file"), kCreate, &cause));
  EXPECT_FALSE(f.Open("", kRead, &cause));
  EXPECT_EQ(cause, CFileException::badPath);
}

TEST(File, CreateUniqueMakesANewFileWithAnUnguessableNameAndTheGivenMode) {
  TempDir dir;
  // A fixed umask of 022 makes the expected modes predictable: 0666 gives 0644 and 0600 stays
  // 0600.
  const mode_t old = umask(022);
  std::set<std::string> names;
  for (unsigned mode : {0600u, 0666u, 0600u}) {
    CFile f;
    ASSERT_TRUE(f.CreateUnique(dir.file("Year2024.scd."), mode));
    const std::string name = f.GetFilePath();
    // The name is the given prefix plus exactly six characters, and each of the three calls gives
    // a different name.
    EXPECT_EQ(name.rfind(dir.file("Year2024.scd."), 0), 0u) << name;
    EXPECT_EQ(name.size(), dir.file("Year2024.scd.").size() + 6) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
    f.Write("abc", 3);
    f.SeekToBegin();
    char back[3];
    EXPECT_EQ(f.Read(back, 3), 3u);
    struct stat st {};
    // lstat confirms a regular file rather than a link at the new name.
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, mode & ~022u) << name;
  }
  umask(old);
  // ProcessUmask reports the umask now in force, here the restored one.
  EXPECT_EQ(ProcessUmask(), static_cast<unsigned>(old));
  CFile f;
  CFileException::Cause cause = CFileException::none;
  // A missing parent folder gives fileNotFound and leaves the object closed.
  EXPECT_FALSE(f.CreateUnique(dir.file("no/such/dir/x."), 0600, &cause));
  EXPECT_EQ(cause, CFileException::fileNotFound);
  EXPECT_FALSE(f.IsOpen());
}

TEST(Paths, SplitAtTheLastSeparator) {
  // PathDirectory keeps the trailing separator and is empty when there is none; PathFileTitle
  // drops only the extension of the last component, so "my.dir" is not cut.
  EXPECT_EQ(PathDirectory("/opt/lumen/Orrery"), "/opt/lumen/");
  EXPECT_EQ(PathDirectory("Orrery"), "");
  EXPECT_EQ(PathFileName("/opt/lumen/Orrery"), "Orrery");
  EXPECT_EQ(PathFileTitle("/opt/my.dir/source.txt"), "source");
  EXPECT_EQ(PathFileTitle("/opt/my.dir/source"), "source");
  EXPECT_EQ(PathFileTitle("Orrery"), "Orrery");
  // The module is the running test binary itself.
  EXPECT_EQ(PathFileName(GetModuleFileName()), "platform_tests");
}

// The help file is looked for beside the program, then in the installed data
// folder, then in $XDG_DATA_DIRS; missing everywhere, the first place is named.
TEST(Paths, DataFilesAreFoundBesideTheProgramThenInTheDataFolders) {
  TempDir root;
  for (const char* dir :
       {"usr/bin", "usr/share/lumen-almanac", "xdg1/lumen-almanac", "xdg2/lumen-almanac"})
    std::filesystem::create_directories(root.file(dir));
  const std::string bin = root.file("usr/bin/");
  const std::string data = root.file("usr/share/lumen-almanac/Lumen.hlp");
  const std::string xdg1 = root.file("xdg1/lumen-almanac/Lumen.hlp");
  const std::string xdg2 = root.file("xdg2/lumen-almanac/Lumen.hlp");
  // The relative entry in the list is skipped, and a trailing slash on an entry is accepted.
  const std::string dirs = "relative/ignored:" + root.file("xdg1") + ":" + root.file("xdg2/");
  auto find = [&] {
    return FindDataFile("Lumen.hlp", bin, "../share/lumen-almanac", dirs.c_str());
  };

  // When the file is found nowhere, the path beside the program is returned anyway.
  EXPECT_EQ(find(), bin + "Lumen.hlp") << "found nowhere";
  WriteFileBytes(xdg2, "x");
  EXPECT_EQ(find(), xdg2);
  WriteFileBytes(xdg1, "x");
  EXPECT_EQ(find(), xdg1) << "the first folder of the list wins";
  WriteFileBytes(data, "x");
  // The data folder result is bin plus the relative part, left unnormalised, and it beats both XDG
  // folders.
  EXPECT_EQ(find(), bin + "../share/lumen-almanac/Lumen.hlp");
  std::filesystem::create_directory(bin + "Lumen.hlp");
  // A directory with the file's name does not count as a match, so the search moves on to the next
  // place.
  EXPECT_EQ(find(), bin + "../share/lumen-almanac/Lumen.hlp") << "a folder is not the file";
  std::filesystem::remove(bin + "Lumen.hlp");
  WriteFileBytes(bin + "Lumen.hlp", "x");
  EXPECT_EQ(find(), bin + "Lumen.hlp");
}

TEST(ReplaceFileContent, WritesWholeKeepsTheModeAndLeavesNothingBehind) {
  TempDir dir;
  auto mode = [](const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  };
  const std::string file = dir.file("cal.ics");
  // A new file gets the requested mode less the process umask.
  ASSERT_EQ(ReplaceFileContent(file, "first", 0600), 0);
  EXPECT_EQ(ReadFileBytes(file), "first");
  EXPECT_EQ(mode(file), 0600u & ~ProcessUmask());

  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  // An existing file keeps its own mode (0640) whatever mode is passed in.
  ASSERT_EQ(ReplaceFileContent(file, "second", 0600), 0);
  EXPECT_EQ(ReadFileBytes(file), "second");
  EXPECT_EQ(mode(file), 0640u);

  // A folder that is not there: an error, and no file anywhere.
  EXPECT_EQ(ReplaceFileContent(dir.file("missing/cal.ics"), "x", 0600), ENOENT);
  // A folder in the file's place stays.
  std::filesystem::create_directory(dir.file("taken"));
  // A directory at the target makes the call fail, and the directory is left in place.
  EXPECT_NE(ReplaceFileContent(dir.file("taken"), "x", 0600), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));

  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  // Only the two entries made deliberately remain, which shows no temporary file is left behind
  // after success or failure.
  EXPECT_EQ(names, (std::set<std::string>{"cal.ics", "taken"}));
}

// What is at the path gives its mode only when it is the user's own file;
// a link there is replaced, never written through.
TEST(ReplaceFileContent, OnlyTheUsersOwnFileGivesItsMode) {
  TempDir dir;
  auto stat_of = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
  };
  WriteFileBytes(dir.file("tool"), "#!/bin/sh\n");
  ASSERT_EQ(chmod(dir.file("tool").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("tool").c_str(), dir.file("linked.ics").c_str()), 0);
  // The link is replaced by a regular file with the new mode, and the script it pointed to keeps
  // its contents and its 0755 mode.
  ASSERT_EQ(ReplaceFileContent(dir.file("linked.ics"), "calendar", 0600), 0);
  EXPECT_TRUE(S_ISREG(stat_of(dir.file("linked.ics")).st_mode));
  EXPECT_EQ(stat_of(dir.file("linked.ics")).st_mode & 07777, 0600u & ~ProcessUmask());
  EXPECT_EQ(ReadFileBytes(dir.file("tool")), "#!/bin/sh\n");
  EXPECT_EQ(stat_of(dir.file("tool")).st_mode & 07777, 0755u);

  if (geteuid() == 0) {  // a file of another user (only root can make one)
    WriteFileBytes(dir.file("planted.ics"), "");
    ASSERT_EQ(chmod(dir.file("planted.ics").c_str(), 0666), 0);
    ASSERT_EQ(chown(dir.file("planted.ics").c_str(), 65534, 65534), 0);
    // The other user's file does not pass on its 0666 mode: the replacement has the requested mode
    // and is owned by root.
    ASSERT_EQ(ReplaceFileContent(dir.file("planted.ics"), "calendar", 0600), 0);
    EXPECT_EQ(stat_of(dir.file("planted.ics")).st_mode & 07777, 0600u & ~ProcessUmask());
    EXPECT_EQ(stat_of(dir.file("planted.ics")).st_uid, 0u);
  }
}

// What a writer that died left beside the file goes at the next write;
// nothing else does: a live writer's file, a recent one, a link, a file of
// another name.
TEST(ReplaceFileContent, RemovesStaleTemporariesOfThatFileOnly) {
  TempDir dir;
  const std::string file = dir.file("cal.ics");
  CFile live;
  // A temporary name is "." plus the file name plus "." plus six characters; this one stays open,
  // like the file of a writer still at work.
  ASSERT_TRUE(live.CreateUnique(dir.file(".cal.ics."), 0600));
  const std::string liveName = PathFileName(live.GetFilePath());
  WriteFileBytes(dir.file(".cal.ics.Stale1"), "left by a crash");
  WriteFileBytes(dir.file(".cal.ics.Fresh1"), "just made");
  WriteFileBytes(dir.file(".cal.ics.toolong"), "not one");
  WriteFileBytes(dir.file(".other.ics.Stale2"), "another file's");
  ASSERT_EQ(symlink(dir.file("cal.ics").c_str(), dir.file(".cal.ics.Link01").c_str()), 0);
  // Both times are set one hour back, and AT_SYMLINK_NOFOLLOW ages the link itself rather than its
  // target; Fresh1 is left recent.
  const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const std::string& name :
       {liveName, std::string(".cal.ics.Stale1"), std::string(".cal.ics.toolong"),
        std::string(".other.ics.Stale2"), std::string(".cal.ics.Link01")})
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << name;
  ASSERT_EQ(ReplaceFileContent(file, "calendar", 0600), 0);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  // Only Stale1 is removed: it is aged, closed, a regular file, has a six-character suffix and
  // belongs to cal.ics.
  EXPECT_EQ(names,
            (std::set<std::string>{"cal.ics", liveName, ".cal.ics.Fresh1", ".cal.ics.toolong",
                                   ".other.ics.Stale2", ".cal.ics.Link01"}));
  live.Close();
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file(liveName).c_str(), old, 0), 0);
  // Once closed and aged, the former live temporary is removed by the next write.
  ASSERT_EQ(ReplaceFileContent(file, "again", 0600), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file(liveName)));
}
