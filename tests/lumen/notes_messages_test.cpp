// What lumen's notes commands say when the notes folder is gone or a save
// cannot be made, and the longest note they store.
#include "tests/lumen/lumen_run.h"

#include "orrery/notes/use_note.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The registry key whose Path value names the notes folder. UseFolder stores the path with a
// trailing slash, which is why every expected message shows the folder as dir + "/".
const std::string kSchedule =
    "HKEY_CURRENT_USER\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\Schedule";

class LumenNotesMessages : public ::testing::Test {
protected:
  // The regedit text goes through lumen's own import, so the Path is in the sandbox's registry
  // before any notes command runs.
  void UseFolder(const std::string& dir) {
    box.Import("Windows Registry Editor Version 5.00\n\n[" + kSchedule + "]\n\"Path\"=\"" + dir +
               "/\"\n");
  }
  LumenSandbox box;
};

// One successful save makes the folder real before it is removed. Reading commands then still exit
// 0 and only add the message on standard error. A save exits 1 and does not bring the folder back.
TEST_F(LumenNotesMessages, AMissingNotesFolderIsToldOnStandardError) {
  UseFolder(box.notesDir());
  ASSERT_EQ(box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "dentist"}).status, 0);
  fs::remove_all(box.notesDir());  // as when its disk is not mounted
  const std::string told =
      "lumen: the notes folder '" + box.notesDir() + "/' is missing; no notes are shown\n";
  RunResult r = box.Run({"notes", "--date", "2024-03-10"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Dated:\n  (none)\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, told);
  r = box.Run({"report", "--now", "2024-03-10 09:00:00"});
  EXPECT_EQ(r.status, 0);
  // The report may print more on standard error, so only the start of its error output is
  // compared.
  EXPECT_EQ(r.err.find(told), 0u) << r.err;
  r = box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "lost?"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lumen notes set: the notes could not be saved in '" + box.notesDir() +
                       "/': the notes folder '" + box.notesDir() + "/' is missing\n");
  EXPECT_FALSE(fs::exists(box.notesDir()));
}

// A full disk and a read-only one (a small file system of the test's own).
TEST_F(LumenNotesMessages, NotesSetNamesWhyTheSaveFailed) {
  // The test mounts a 64 KiB tmpfs of its own so it can fill it and later make it read-only.
  // Without root, or when mount fails, the test is skipped rather than failed.
  const std::string dir = box.file("mounted");
  fs::create_directory(dir);
  if (geteuid() != 0 || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a file system here";
  // Detaches the mount when the test's scope ends, also when an ASSERT returns early. MNT_DETACH
  // lets the unmount go ahead even while something still uses the folder.
  struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};
  UseFolder(dir);
  ASSERT_EQ(box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "first"}).status, 0);
  // The year file's bytes after the one good save. They are compared after each failed save to
  // show that the failure left the file untouched.
  const std::string year = ReadFileBytes(dir + "/Year2024.scd");
  // Filled to the last byte.
  {
    std::FILE* filler = std::fopen((dir + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until one comes back short, which happens once the 64k size limit is
    // reached. The next save then meets ENOSPC.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  const std::string prefix = "lumen notes set: the notes could not be saved in '" + dir + "/': ";
  RunResult r = box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "second"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            prefix + "cannot write '" + dir + "/Year2024.scd': " + std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(ReadFileBytes(dir + "/Year2024.scd"), year);

  // Remounts the same file system read-only in place, so the third save fails with EROFS instead
  // of ENOSPC.
  ASSERT_EQ(mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  r = box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "third"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            prefix + "cannot write '" + dir + "/Year2024.scd': " + std::strerror(EROFS) + "\n");
  EXPECT_EQ(ReadFileBytes(dir + "/Year2024.scd"), year);
}

TEST_F(LumenNotesMessages, NotesSetRefusesANoteLongerThanTheLimit) {
  UseFolder(box.notesDir());
  // Both options are held to the same limit. The expected text puts it at 65536 bytes, so
  // kMaxNoteLength + 1 is 65537, and the folder must stay empty after either refusal.
  for (const char* option : {"--dated", "--annual"}) {
    const RunResult r = box.Run(
        {"notes", "set", "--date", "2024-03-10", option, std::string(kMaxNoteLength + 1, 'x')});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" note is 65537 bytes long; a day's note may hold at most 65536 bytes; "
                         "nothing was changed"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(box.notesDir()));
  }
  // A note of exactly kMaxNoteLength bytes is accepted and read back as one indented line.
  const RunResult r = box.Run(
      {"notes", "set", "--date", "2024-03-10", "--dated", std::string(kMaxNoteLength, 'x')});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(box.Run({"notes", "--date", "2024-03-10"})
                .out.find("  " + std::string(kMaxNoteLength, 'x') + "\n"),
            std::string::npos);
}

}  // namespace
