// The commands that run in programs of their own: the iCalendar commands in
// lumen-ical (the same program with cmd_ical.cpp), so that only they load
// libical and ICU, and the sync commands in lumen-sync (with cmd_sync.cpp
// too), so that only they load libcurl and libsecret. The program is
// executed with the same words and arguments; its standard streams, exit
// status and messages are lumen's own. LUMEN_EXEC_ICAL and LUMEN_EXEC_SYNC
// say which commands a program hands on.
#include "lumen/args.h"
#include "lumen/commands.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The program beside this one (the build tree), else in the package's
// private folder seen from this one's (installed).
std::string ProgramPath(const char* name) {
  const std::string dir = PathDirectory(GetModuleFileName());
  const std::string beside = dir + name;
  if (access(beside.c_str(), X_OK) == 0) return beside;
  return dir + LUMEN_PRIVATE_FROM_BIN + "/" + name;
}

[[maybe_unused]] [[noreturn]] void Exec(const char* programName, const char* command,
                                        const CommandArgs& args) {
  const std::string program = ProgramPath(programName);
  std::vector<std::string> words = {program};
  const std::string name = command;
  for (size_t start = 0, space; start <= name.size(); start = space + 1) {
    space = name.find(' ', start);
    if (space == std::string::npos) space = name.size();
    words.push_back(name.substr(start, space - start));
  }
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv(program.c_str(), argv.data());
  throw Failure("cannot run '" + program + "': " + std::strerror(errno));
}

}  // namespace

#if LUMEN_EXEC_ICAL
int RunExportICal(const CommandArgs& args) { Exec("lumen-ical", "export ical", args); }
int RunImportICal(const CommandArgs& args) { Exec("lumen-ical", "import ical", args); }
#endif
#if LUMEN_EXEC_SYNC
int RunSyncSetup(const CommandArgs& args) { Exec("lumen-sync", "sync setup", args); }
int RunSync(const CommandArgs& args) { Exec("lumen-sync", "sync", args); }
int RunSyncStatus(const CommandArgs& args) { Exec("lumen-sync", "sync status", args); }
#endif
