// lumen's iCalendar commands: they run in lumen-ical, the same program with
// the commands of cmd_ical.cpp, so that only they load libical (and ICU
// through it). lumen executes it with the same words and arguments; its
// standard streams, exit status and messages are lumen's own.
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

constexpr const char* kProgram = "lumen-ical";

// lumen-ical beside lumen (the build tree), else in the package's private
// folder seen from lumen's (installed).
std::string ICalProgram() {
  const std::string dir = PathDirectory(GetModuleFileName());
  const std::string beside = dir + kProgram;
  if (access(beside.c_str(), X_OK) == 0) return beside;
  return dir + LUMEN_PRIVATE_FROM_BIN + "/" + kProgram;
}

[[noreturn]] void Exec(const char* command, const CommandArgs& args) {
  const std::string program = ICalProgram();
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

int RunExportICal(const CommandArgs& args) { Exec("export ical", args); }
int RunImportICal(const CommandArgs& args) { Exec("import ical", args); }
