// Notes folders that another user may write: what that user plants there
// (links, files of their own, modes) never turns the victim's lumen against
// the victim. The victim runs as "nobody" (runuser); the attacker is the
// test, as root.
#include "tests/lumen/lumen_proc.h"

#include "orrery/notes/notes_file.h"
#include "orrery/notes/use_note.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kSchedule =
    "HKEY_CURRENT_USER\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\Schedule";
const char* const kRunuser = "/usr/sbin/runuser";

class SharedNotesFolder : public ::testing::Test {
protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be the other user";
    if (access(kRunuser, X_OK) != 0) GTEST_SKIP() << "no runuser";
    nobody = NobodyUid();
    if (nobody < 0) GTEST_SKIP() << "no user 'nobody'";
    box.Import("Windows Registry Editor Version 5.00\n\n[" + kSchedule + "]\n\"Path\"=\"" +
               Shared("") + "\"\n");
    // The victim's own: the sandbox, its registry, a file of value.
    WriteFileBytes(box.file("precious.txt"), "precious");
    WriteFileBytes(box.file("tool"), "#!/bin/sh\n");
    ASSERT_EQ(chmod(box.file("tool").c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(box.file("")))
      ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(lchown(box.file("").c_str(), nobody, nobody), 0);
  }

  std::string Shared(const std::string& name) const { return box.file("shared/") + name; }
  // A fresh folder of the attacker's with mode.
  void MakeShared(mode_t mode, int owner = 0) {
    fs::remove_all(Shared(""));
    ASSERT_EQ(mkdir(Shared("").c_str(), 0700), 0);
    ASSERT_EQ(chmod(Shared("").c_str(), mode), 0);
    ASSERT_EQ(chown(Shared("").c_str(), owner, owner), 0);
  }
  // A notes file of the attacker's holding note on 10 March 2024.
  void PlantNotes(const std::string& path, const std::string& note, mode_t mode) {
    CUseNote notes;
    notes.SetDate(CDateTime(2024, 3, 10));
    notes.SetDayText(note);
    ASSERT_TRUE(SaveNotesFile(path, notes));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // lumen with args as the victim.
  RunResult Victim(const std::vector<std::string>& args) const {
    const std::string out = box.file("victim.out"), err = box.file("victim.err");
    const pid_t pid = fork();
    if (pid == 0) {
      const int fds[3] = {open("/dev/null", O_RDONLY),
                          open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                          open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
      for (int i = 0; i < 3; ++i) dup2(fds[i], i);
      const std::vector<std::string> env = {"LUMEN_REGISTRY_DIR=" + box.file("registry"),
                                            "XDG_CONFIG_HOME=" + box.file("config"),
                                            "XDG_DATA_HOME=" + box.file("data"), "LC_ALL=C.UTF-8"};
      std::vector<std::string> all = {kRunuser, "-u", "nobody", "--", "/usr/bin/env"};
      all.insert(all.end(), env.begin(), env.end());
      all.push_back(LUMEN_BIN);
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kRunuser, argv.data());
      _exit(127);
    }
    RunResult r;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = ReadFileBytes(out);
    r.err = ReadFileBytes(err);
    return r;
  }
  RunResult VictimSets() const {
    return Victim({"notes", "set", "--date", "2024-03-10", "--dated", "victim's note"});
  }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Shared("")))
      names.insert(e.path().filename().string());
    return names;
  }
  static struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  LumenSandbox box;
  int nobody = -1;
};

TEST_F(SharedNotesFolder, PlantedLinksAreNeverFollowed) {
  for (mode_t mode : {01777, 0777}) {
    SCOPED_TRACE(mode);
    // A year file that points at the victim's file elsewhere.
    MakeShared(mode);
    ASSERT_EQ(symlink(box.file("precious.txt").c_str(), Shared("Year2024.scd").c_str()), 0);
    RunResult r = VictimSets();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("'" + Shared("Year2024.scd") + "' is a symbolic link"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFileBytes(box.file("precious.txt")), "precious");
    EXPECT_TRUE(S_ISLNK(Lstat(Shared("Year2024.scd")).st_mode));
    r = Victim({"notes", "--date", "2024-03-10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;

    // A lock that points where the victim may create a file.
    MakeShared(mode);
    ASSERT_EQ(symlink(box.file("made").c_str(), Shared(".notes.lock").c_str()), 0);
    r = VictimSets();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("'" + Shared(".notes.lock") + "' is a symbolic link"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(box.file("made"))));
    EXPECT_EQ(Entries(), std::set<std::string>{".notes.lock"});
  }
}

TEST_F(SharedNotesFolder, AnotherUsersFilesAreRefusedAndLeftAsTheyAre) {
  for (mode_t mode : {01777, 0777, 0775}) {
    SCOPED_TRACE(mode);
    MakeShared(mode);
    PlantNotes(Shared("Year2024.scd"), "planted", 0666);
    const std::string planted = ReadFileBytes(Shared("Year2024.scd"));
    RunResult r = VictimSets();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("'" + Shared("Year2024.scd") + "' belongs to another user"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFileBytes(Shared("Year2024.scd")), planted);
    EXPECT_EQ(Entries(), std::set<std::string>{"Year2024.scd"});
    // Nor is it shown as the victim's notes.
    r = Victim({"notes", "--date", "2024-03-10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("planted"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("'" + Shared("Year2024.scd") +
                         "' could not be read (it belongs to another user, in a folder others "
                         "may write)"),
              std::string::npos)
        << r.err;

    MakeShared(mode);
    WriteFileBytes(Shared(".notes.lock"), "");
    r = VictimSets();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("'" + Shared(".notes.lock") + "' belongs to another user"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Entries(), std::set<std::string>{".notes.lock"});
  }
}

// A file the victim may not read is not damage: it stays where it is, and
// the command fails naming the file and the cause.
TEST_F(SharedNotesFolder, AFileTheUserMayNotReadIsRefusedNotMovedAside) {
  for (const int owner : {0, -1}) {  // the attacker's folder (no write), the victim's own
    SCOPED_TRACE(owner);
    MakeShared(owner == 0 ? 0755 : 0700, owner == 0 ? 0 : nobody);
    PlantNotes(Shared("Year2024.scd"), "root's", 0600);
    const std::string bytes = ReadFileBytes(Shared("Year2024.scd"));
    const RunResult r = VictimSets();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot read '" + Shared("Year2024.scd") + "': Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFileBytes(Shared("Year2024.scd")), bytes);
    std::set<std::string> expected = {"Year2024.scd"};
    if (owner != 0) expected.insert(".notes.lock");
    EXPECT_EQ(Entries(), expected);
  }
}

// Planted names like a save's temporary files are not the victim's to
// remove, and what the victim writes is private whatever was planted.
TEST_F(SharedNotesFolder, PlantedTemporariesStayAndNewFilesArePrivate) {
  MakeShared(01777);
  WriteFileBytes(Shared("Year2024.scd.AAAAAA"), "attacker's");
  ASSERT_EQ(symlink(box.file("precious.txt").c_str(), Shared("Year2024.scd.BBBBBB").c_str()), 0);
  const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const char* name : {"Year2024.scd.AAAAAA", "Year2024.scd.BBBBBB"})
    ASSERT_EQ(utimensat(AT_FDCWD, Shared(name).c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  const RunResult r = VictimSets();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Entries(), (std::set<std::string>{".notes.lock", "Year2024.scd", "Year2024.scd.AAAAAA",
                                              "Year2024.scd.BBBBBB"}));
  EXPECT_EQ(ReadFileBytes(box.file("precious.txt")), "precious");
  const struct stat saved = Lstat(Shared("Year2024.scd"));
  EXPECT_EQ(saved.st_uid, static_cast<uid_t>(nobody));
  EXPECT_EQ(saved.st_mode & 0777, 0600u);
  EXPECT_EQ(Lstat(Shared(".notes.lock")).st_mode & 0777, 0600u);

  // Exports into a folder others may write: a planted 0666 file and a link
  // to an executable give their mode to nothing.
  MakeShared(0777);
  WriteFileBytes(Shared("planted.ics"), "");
  ASSERT_EQ(chmod(Shared("planted.ics").c_str(), 0666), 0);
  ASSERT_EQ(symlink(box.file("tool").c_str(), Shared("linked.ics").c_str()), 0);
  for (const char* name : {"planted.ics", "linked.ics"}) {
    SCOPED_TRACE(name);
    const RunResult e = Victim({"export", "ical", Shared(name)});
    ASSERT_EQ(e.status, 0) << e.err;
    const struct stat st = Lstat(Shared(name));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(nobody));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(ReadFileBytes(Shared(name)).find("BEGIN:VCALENDAR"), std::string::npos);
  }
  EXPECT_EQ(ReadFileBytes(box.file("tool")), "#!/bin/sh\n");
  EXPECT_EQ(Lstat(box.file("tool")).st_mode & 07777, 0755u);
}

}  // namespace
