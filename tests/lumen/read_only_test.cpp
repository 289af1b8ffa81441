// Commands that only read leave every file of the profile as it was: the
// settings files (no journal or other file made beside them), the notes and
// the quotation file.
#include "adagio/quote_source.h"
#include "platform/file.h"
#include "tests/lumen/lumen_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

const std::string kOrrery = "Software\\Vantrel Software\\Lumen Almanac\\Orrery";

// Every file below root with its contents and modification time, but the
// sandbox's own standard streams.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (name == "stdin" || name == "stdout" || name == "stderr") continue;
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    std::string state = std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
    if (entry.is_regular_file())
      state += " " + std::to_string(std::hash<std::string>()(ReadFileBytes(entry.path().string())));
    files[name] = state;
  }
  return files;
}

TEST(LumenReadOnly, ReadingCommandsWriteNoFile) {
  LumenSandbox box;
  std::string source = "{*** SHORT TITLE ***}T{*** SUBTITLE ***}S";
  for (int slot = 0; slot < 366; ++slot)
    source += CQuoteSource::DateMarker(CDateTime(1996, 1, 1).AddDays(slot)) + "Quote";
  WriteFileBytes(box.file("q.txt"), source);
  ASSERT_EQ(box.Run({"generate", box.file("q.txt")}).status, 0);
  box.Import("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + kOrrery +
             "\\Schedule]\n\"Path\"=\"" + box.notesDir() + "/\"\n\n[HKEY_CURRENT_USER\\" + kOrrery +
             "\\Options]\n\"Name\"=\"Ann\"\n\"Quote\"=dword:00000001\n\n" +
             "[HKEY_LOCAL_MACHINE\\" + kOrrery + "\\QFile0]\n\"Path\"=\"" + box.file("") +
             "\"\n\"File\"=\"q.day\"\n");
  ASSERT_EQ(box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "Dentist", "--annual",
                     "Birthday", "--remind", "1"})
                .status,
            0);
  ASSERT_EQ(box.Run({"places", "set", "0", "--name", "Home", "--lat", "52.5", "--lon", "13.4",
                     "--zone", "W. Europe Standard Time"})
                .status,
            0);
  // The first report and export of a profile may still store what they
  // found or made (the personal directory when first found, the profile's
  // identifier for the events' UIDs); the later ones not.
  ASSERT_EQ(box.Run({"report", "--now", "2024-03-10 08:00:00"}).status, 0);
  ASSERT_EQ(box.Run({"export", "ical", "-"}).status, 0);

  const std::vector<std::vector<std::string>> commands = {
      {"report", "--now", "2024-03-10 08:00:00"},
      {"report"},
      {"notes", "--date", "2024-03-10"},
      {"places"},
      {"reg", "export"},
      {"quote", box.file("q.day"), "--date", "2024-03-10"},
      {"export ical", "-"},
  };
  const auto before = Snapshot(box.file(""));
  ASSERT_TRUE(before.count("registry/user.db"));
  for (std::vector<std::string> args : commands) {
    if (args[0] == "export ical") args = {"export", "ical", "-"};
    SCOPED_TRACE(args[0]);
    const RunResult r = box.Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out, "");
    const auto after = Snapshot(box.file(""));
    std::string changed;
    for (const auto& [name, state] : after)
      if (!before.count(name) || before.at(name) != state) changed += " " + name;
    for (const auto& [name, state] : before)
      if (!after.count(name)) changed += " -" + name;
    EXPECT_EQ(changed, "");
  }
}

}  // namespace
