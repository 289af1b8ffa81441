// What a program says of itself on its command line: --help, --version and
// its manual page (--man), all from one description, before any window
// system is touched. Also the parts the three manual pages share.
#pragma once

#include <string>
#include <vector>

struct ProgramOption {
  const char* option;       // "--help", an argument such as "DAY", or "" to go on
                            // with the description of the option above
  const char* description;  // one line
};

struct ProgramInfo {
  const char* name;         // "Orrery"
  const char* synopsis;     // the arguments after the name: "[DAY | FILE]"
  const char* summary;      // one line, for NAME and the top of --help
  const char* description;  // paragraphs, separated by empty lines
  std::vector<ProgramOption> options;
  const char* noDisplay;  // the line printed when no graphical session can be reached
};

// --help, --version or --man among the arguments (before a "--"): prints it
// on standard output and returns the exit status; -1 when the program goes
// on. Other options are left to Qt (-platform, -display...).
int HandleInfoOption(const ProgramInfo& info, int argc, char** argv, const std::string& version);

std::string ProgramHelp(const ProgramInfo& info);
std::string ProgramVersion(const ProgramInfo& info, const std::string& version);
// The page in roff (man macros), with the shared FILES, ENVIRONMENT and SEE
// ALSO sections.
std::string ProgramManPage(const ProgramInfo& info, const std::string& version);

// Whether a Qt platform plugin could start at all: a display named by
// $DISPLAY or $WAYLAND_DISPLAY, or a plugin chosen by $QT_QPA_PLATFORM.
bool HasGraphicalSession();

// Text for roff: backslashes and minus signs escaped, a leading control
// character kept as text.
std::string RoffText(const std::string& text);
// The FILES, ENVIRONMENT and SEE ALSO sections of the page of program
// (its own entry left out of SEE ALSO).
std::string ManSharedSections(const std::string& program);
