// lumen loads libical (and ICU through it) only for the iCalendar and sync
// commands, which run in lumen-ical and lumen-sync, and libcurl only for the
// sync commands.
#include "platform/file.h"
#include "tests/lumen/lumen_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// What the dynamic loader says it loads for args, on standard error.
RunResult RunShowingLibraries(const LumenSandbox& box, const std::vector<std::string>& args) {
  // LD_DEBUG=libs makes the glibc dynamic loader trace each library it loads on standard error. It
  // is set in this process so the forked lumen inherits it, and removed right after so later runs
  // are not traced.
  setenv("LD_DEBUG", "libs", 1);
  RunResult r = box.Run(args);
  unsetenv("LD_DEBUG");
  return r;
}

TEST(LumenLoading, OnlyTheICalendarAndSyncCommandsLoadTheirLibraries) {
  LumenSandbox box;
  struct Case {
    std::vector<std::string> args;
    bool ical, curl;
  };
  // For each command, whether the loader trace should mention the iCalendar libraries (libical and
  // ICU's common library) and the sync libraries (libcurl and libsecret).
  const Case cases[] = {
      {{"report", "--now", "2024-03-10 08:00:00"}, false, false},
      {{"notes", "--date", "2024-03-10"}, false, false},
      {{"places"}, false, false},
      {{"export", "ical", "-"}, true, false},
      {{"sync", "status"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult r = RunShowingLibraries(box, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    // A plain substring search in the trace, so versioned names such as libical.so.3 still match.
    EXPECT_EQ(r.err.find("libical.so") != std::string::npos, c.ical);
    EXPECT_EQ(r.err.find("libicuuc.so") != std::string::npos, c.ical);
    EXPECT_EQ(r.err.find("libcurl.so") != std::string::npos, c.curl);
    EXPECT_EQ(r.err.find("libsecret-1.so") != std::string::npos, c.curl);
  }
}

TEST(LumenLoading, AMissingICalendarProgramIsNamed) {
  LumenSandbox box;
  const std::string alone = box.file("alone/lumen");
  std::filesystem::create_directories(box.file("alone"));
  // The copy has no lib folder beside it, so the helper it looks for relative to its own folder
  // cannot be found.
  std::filesystem::copy_file(LUMEN_BIN, alone);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string err = box.file("alone/err");
    // 126 and 127 mark setup failures in the child, distinct from the status 1 expected from
    // lumen.
    if (!freopen(err.c_str(), "w", stderr)) _exit(126);
    setenv("LUMEN_REGISTRY_DIR", box.file("registry").c_str(), 1);
    execl(alone.c_str(), alone.c_str(), "export", "ical", "-", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFileBytes(box.file("alone/err")),
            "lumen export ical: cannot run '" + box.file("alone/") +
                "../lib/lumen-almanac/lumen-ical': No such file or directory\n");
}

}  // namespace
