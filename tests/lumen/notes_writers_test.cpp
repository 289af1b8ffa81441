// Writers of one day at once, and writers killed in the middle of a save.
#include "tests/lumen/lumen_proc.h"

#include "orrery/notes/use_note.h"
#include "orrery/notes/notes_file.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kSchedule =
    "HKEY_CURRENT_USER\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\Schedule";

class NotesWriters : public ::testing::Test {
protected:
  void SetUp() override {
    box.Import("Windows Registry Editor Version 5.00\n\n[" + kSchedule + "]\n\"Path\"=\"" +
               box.notesDir() + "/\"\n");
  }
  // The names in the notes folder that a save's temporary file has.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    DIR* d = opendir(box.notesDir().c_str());
    if (!d) return names;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind("Year2024.scd.", 0) == 0 && name.size() == 19) names.push_back(name);
    }
    closedir(d);
    return names;
  }
  LumenSandbox box;
};

std::string Event(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Lumen tests//EN\r\nBEGIN:VEVENT\r\n"
         "UID:" +
         uid + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20240501\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Two processes importing distinct events into one day, import after import,
// while a third sets the day's annual note: every import reports success and
// every line is there at the end.
TEST_F(NotesWriters, ConcurrentImportsIntoOneDayKeepEveryLine) {
  constexpr int kWriters = 2, kImports = 20;
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kImports; ++i) {
      const std::string tag = "w" + std::to_string(w) + "i" + std::to_string(i);
      WriteFileBytes(box.file(tag + ".ics"), Event(tag + "@test", "event " + tag));
    }
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters + 1; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kImports; ++i) {
        const std::string tag = "w" + std::to_string(w) + "i" + std::to_string(i);
        const RunResult r = w < kWriters
                                ? RunLumen(box, {"import", "ical", box.file(tag + ".ics")})
                                : RunLumen(box, {"notes", "set", "--date", "2024-05-01", "--annual",
                                                 "annual " + std::to_string(i)});
        if (r.status != 0) {
          std::cerr << tag << ": " << r.err;
          ok = false;
        }
      }
      _exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run failed";
  }
  const RunResult shown = box.Run({"notes", "--date", "2024-05-01"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  int missing = 0;
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kImports; ++i) {
      const std::string line = "event w" + std::to_string(w) + "i" + std::to_string(i);
      if (shown.out.find("  " + line + "\n") == std::string::npos) {
        ++missing;
        ADD_FAILURE() << line << " was lost";
      }
    }
  EXPECT_EQ(missing, 0) << shown.out;
  EXPECT_NE(shown.out.find("Annual:\n  annual " + std::to_string(kImports - 1) + "\n"),
            std::string::npos)
      << shown.out;
}

// Saves killed (SIGKILL) while their temporary file is being written leave
// it behind; the next save once they are stale removes every one, and the
// notes are whole.
TEST_F(NotesWriters, TemporariesOfKilledSavesAreRemovedByTheNextSave) {
  // A large year, so that a save takes long enough to be caught.
  CUseNote year;
  for (int day = 1; day <= 28; ++day) {
    year.SetDate(CDateTime(2024, 2, day));
    year.SetDayText(std::string(60000, static_cast<char>('a' + day % 26)));
  }
  ASSERT_TRUE(SaveNotesFile(box.notesDir() + "/Year2024.scd", year));

  int killed = 0, left = 0;
  for (int round = 0; round < 40; ++round) {
    LumenProcess save(
        box, {"notes", "set", "--date", "2024-03-01", "--dated", "round " + std::to_string(round)},
        "save");
    // Killed as soon as its temporary file shows (or after a while).
    for (int spin = 0; spin < 200000 && Temporaries().size() <= static_cast<size_t>(left); ++spin) {
    }
    save.Kill();
    const RunResult r = save.Wait();
    killed += r.status != 0;
    left = static_cast<int>(Temporaries().size());
  }
  std::cout << killed << " saves killed, " << left << " temporaries left\n";
  EXPECT_GT(left, 0) << "no save was caught in the middle";

  std::this_thread::sleep_for(std::chrono::seconds(kStaleTemporarySeconds + 1));
  const RunResult r = box.Run({"notes", "set", "--date", "2024-03-02", "--dated", "after"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  const RunResult shown = box.Run({"notes", "--date", "2024-02-10"});
  EXPECT_NE(shown.out.find("  " + std::string(60000, 'a' + 10) + "\n"), std::string::npos);
  EXPECT_NE(box.Run({"notes", "--date", "2024-03-02"}).out.find("  after\n"), std::string::npos);
}

}  // namespace
