/*
 * Builds the texts that the programs share on the command line from a ProgramInfo: the --help
 * text, the --version line, and a roff man page ending in common FILES, ENVIRONMENT and SEE ALSO
 * sections. HandleInfoOption scans the arguments, prints the first of these that is asked for, and
 * returns an exit status. Free text passing into the man page goes through RoffText, so it cannot
 * be read as a roff escape or request.
 */
#include "common/program_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// This is true only when the variable exists and is non-empty, so DISPLAY= counts as unset.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Paragraphs of the description, for --help (as written) and roff.
std::vector<std::string> Paragraphs(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line, paragraph;
  while (std::getline(in, line)) {
    if (line.empty()) {
      if (!paragraph.empty()) out.push_back(paragraph);
      paragraph.clear();
    } else {
      paragraph += (paragraph.empty() ? "" : "\n") + line;
    }
  }
  if (!paragraph.empty()) out.push_back(paragraph);
  return out;
}

struct ManEntry {
  const char* name;
  const char* text;
};

}  // namespace

// A backslash becomes \e and a hyphen becomes \-, so roff prints a literal backslash and a minus
// sign. This keeps options such as --help as typed.
std::string RoffText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // Every line of the text, not only the first, must not read as a request.
  std::string safe;
  size_t start = 0;
  // A line starting with '.' or '\'' would be a control line, so a zero-width \& is put before it.
  // For example, "a\n.b" becomes "a\n\&.b".
  while (start <= out.size()) {
    const size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && (line.front() == '.' || line.front() == '\'')) safe += "\\&";
    safe += line;
    if (end == std::string::npos) break;
    safe += '\n';
    start = end + 1;
  }
  return safe;
}

std::string ProgramVersion(const ProgramInfo& info, const std::string& version) {
  return std::string(info.name) + " (Lumen Almanac) " + version + "\n";
}

std::string ProgramHelp(const ProgramInfo& info) {
  // The space after the name is added only for a non-empty synopsis, which avoids a trailing
  // space.
  std::string out = std::string("Usage: ") + info.name + (*info.synopsis ? " " : "") +
                    info.synopsis + "\n\n" + info.summary + "\n";
  for (const std::string& paragraph : Paragraphs(info.description)) out += "\n" + paragraph + "\n";
  out += "\nOptions:\n";
  size_t width = 0;
  // Descriptions line up two spaces past the longest option. For example, with "-h" and "--help"
  // the width is 6, so "-h" is followed by 6 spaces and "--help" by 2.
  for (const ProgramOption& o : info.options) width = std::max(width, std::strlen(o.option));
  for (const ProgramOption& o : info.options)
    out += "  " + std::string(o.option) + std::string(width - std::strlen(o.option) + 2, ' ') +
           o.description + "\n";
  return out;
}

// SEE ALSO lists the other pages of the three, each .BR on its own line, separated by commas. The
// name is compared exactly, so a program outside the three lists all three.
std::string ManSharedSections(const std::string& program) {
  static const ManEntry files[] = {
      {"~/.config/lumen\\-almanac/registry/user.db",
       "the settings of the user: window position, report options, first name, personal\n"
       "directory, current quotation file, and Adagio's recent sources"},
      {"~/.config/lumen\\-almanac/registry/machine.db",
       "the five places and the list of quotation files"},
      {"~/.local/share/lumen\\-almanac/Year\\fIYYYY\\fP.scd, Annual.scd",
       "the notes of each year and the annual notes, in the personal directory\n"
       "(this one unless another was chosen)"},
      {"Imported.txt, Sync.txt (beside the notes)",
       "what lumen import ical and lumen sync remember: the lines each calendar event\n"
       "gave the notes, and for the sync the calendar's events, their ETags and the\n"
       "text last synced of each day; the sync's password is in the desktop's Secret\n"
       "Service, never in a file"},
      {"~/.config/autostart/example.lumen_almanac.Orrery.desktop",
       "the entry that starts Orrery at logon (Orrery.desktop in older versions)"},
      {"/usr/share/lumen\\-almanac/Lumen.hlp", "the help file of Orrery and Adagio"},
  };
  static const ManEntry environment[] = {
      {"HOME", "the home folder, ~ in the paths above"},
      {"XDG_CONFIG_HOME", "replaces ~/.config in the paths above"},
      {"XDG_DATA_HOME", "replaces ~/.local/share in the paths above"},
      {"XDG_DATA_DIRS", "further folders searched for lumen\\-almanac/Lumen.hlp"},
      {"XDG_RUNTIME_DIR",
       "the folder of the sockets that keep Orrery and Adagio to one running instance\n"
       "each (default: a private folder in /tmp)"},
      {"LUMEN_REGISTRY_DIR",
       "the folder of the settings files (default: ~/.config/lumen\\-almanac/registry)"},
      {"TZ", "the time zone of local time: today's date, the times of the report"},
      {"DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM",
       "the graphical session Orrery and Adagio show their windows in"},
      {"XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID",
       "handed by a later start of Orrery or Adagio to the one that runs, so that\n"
       "the desktop lets its window come to the front"},
      {"LUMEN_STARTUP_PROBE",
       "for the benchmark: a file where Orrery writes how long its report took to\n"
       "show, and then closes"},
  };
  std::ostringstream out;
  out << ".SH FILES\n";
  // These entries are written raw, not through RoffText, because they already carry their own roff
  // escapes (\- and font changes).
  for (const ManEntry& f : files) out << ".TP\n.I " << f.name << "\n" << f.text << "\n";
  out << ".SH ENVIRONMENT\n";
  for (const ManEntry& e : environment) out << ".TP\n.B " << e.name << "\n" << e.text << "\n";
  out << ".SH SEE ALSO\n";
  std::string seeAlso;
  for (const char* page : {"Orrery", "Adagio", "lumen"})
    if (program != page)
      seeAlso += std::string(seeAlso.empty() ? "" : ",\n") + ".BR " + page + " (1)";
  out << seeAlso << "\n";
  return out.str();
}

std::string ProgramManPage(const ProgramInfo& info, const std::string& version) {
  std::ostringstream out;
  // Upper capitalises ASCII letters only for the title line, and the date field of .TH is left
  // empty.
  out << ".\\\" Made by '" << info.name << " --man' from its help text.\n"
      << ".TH " << Upper(info.name) << " 1 \"\" \"Lumen Almanac " << RoffText(version)
      << "\" \"User Commands\"\n"
      << ".nh\n"  // commands and paths are not to be hyphenated
      << ".SH NAME\n"
      << info.name << " \\- " << RoffText(info.summary) << "\n"
      << ".SH SYNOPSIS\n"
      << ".B " << info.name << "\n";
  if (*info.synopsis) out << RoffText(info.synopsis) << "\n";
  // A second synopsis line shows the info options alone.
  out << ".br\n.B " << info.name << "\n.RB [ \\-\\-help | \\-\\-version ]\n"
      << ".SH DESCRIPTION\n";
  bool first = true;
  for (const std::string& paragraph : Paragraphs(info.description)) {
    if (!first) out << ".PP\n";
    out << RoffText(paragraph) << "\n";
    first = false;
  }
  out << ".SH OPTIONS\n";
  for (const ProgramOption& o : info.options) {
    const std::string option = o.option;
    // An entry with an empty option continues the description above it without a new .TP. Options
    // starting with "--" are set bold and others in italics.
    if (!option.empty())  // else the line goes on with the option above
      out << ".TP\n" << (option.rfind("--", 0) == 0 ? ".B " : ".I ") << RoffText(option) << "\n";
    out << RoffText(o.description) << "\n";
  }
  out << ".SH EXIT STATUS\n"
      << "0 when the program ends normally, 1 when it cannot start (no graphical\n"
      << "session, no window).\n"
      << ManSharedSections(info.name);
  return out.str();
}

// Any of the three variables being non-empty counts as a session. No connection is attempted.
bool HasGraphicalSession() {
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

// Returns -1 when no info option is present, so the caller goes on starting. It returns 0 after
// printing one, or 1 when stdout cannot be flushed. Only the first info option counts, arguments
// after "--" are not examined, and anything else is skipped.
int HandleInfoOption(const ProgramInfo& info, int argc, char** argv, const std::string& version) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string text;
    if (arg == "--help" || arg == "-h")
      text = ProgramHelp(info);
    else if (arg == "--version")
      text = ProgramVersion(info, version);
    else if (arg == "--man")
      text = ProgramManPage(info, version);
    else if (arg == "--")
      break;  // the rest are arguments
    else
      continue;  // arguments, and Qt's own options (-platform, -display...)
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return -1;
}
