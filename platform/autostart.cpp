/*
 * Serves one Run-key value as a desktop entry in the XDG autostart folder. RunKeyProvider answers
 * the registry for the single value named after the application: it reads the entry under its new
 * name, then its old one, and writes or removes it. A value to be written is first checked by
 * RunCommandRefusal, which splits the Windows-style command with SplitRunCommand and compares its
 * program with RunKeyProgram. The entry then gets a quoted Exec= line from DesktopExecLine and the
 * exact text under kValueKey, so reading it returns the text as written. The program allowed to
 * start is shared state behind a mutex, set through SetRunKeyProgram.
 */
#include "platform/autostart.h"

#include "platform/builtin_mounts.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/registry_hive.h"
#include "platform/strings.h"
#include "platform/xdg.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SetValue keeps the value's exact text under this key; an entry without it is read from its Exec=
// line instead.
constexpr const char* kValueKey = "X-Lumen-Run-Value";
// The longest day number the entry carries (days of the year have three).
constexpr size_t kDayDigits = 9;

std::mutex g_programLock;
std::string g_runKeyProgram;

// Compares identity as well as spelling: two paths to one regular file, such as a link or a
// relative and an absolute path, match by device and inode.
bool SameProgram(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The escapes of a desktop entry's string values.
std::string EscapeString(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only backslashes and a blank at either end are escaped, so " a" becomes "\sa" while "a b" is
    // kept.
    if (c == '\\')
      out += "\\\\";
    else if (c == ' ' && (i == 0 || i + 1 == text.size()))
      out += "\\s";  // kept by readers that trim
    else
      out += c;
  }
  return out;
}

std::string UnescapeString(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        out += text[i];
        break;
    }
  }
  return out;
}

// The arguments of an Exec= value (after string unescaping), quotes removed.
std::vector<std::string> ParseExecLine(const std::string& line) {
  std::vector<std::string> argv;
  std::string arg;
  bool inArg = false, quoted = false;
  // Field codes are checked before quoting, so a % inside quotes is a code too; %% gives a literal
  // %, any other code is dropped, and a code alone makes no argument. A closing quote leaves the
  // argument open, so a"b c"d gives the single argument ab cd, and "" gives an empty one.
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '%' && i + 1 < line.size()) {
      if (line[++i] == '%') {  // other field codes expand to nothing here
        arg += '%';
        inArg = true;
      }
    } else if (quoted) {
      if (c == '\\' && i + 1 < line.size())
        arg += line[++i];
      else if (c == '"')
        quoted = false;
      else
        arg += c;
    } else if (c == ' ' || c == '\t') {
      if (inArg) argv.push_back(arg);
      arg.clear();
      inArg = false;
    } else if (c == '"') {
      quoted = inArg = true;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) argv.push_back(arg);
  return argv;
}

struct DesktopEntry {
  bool found = false;
  bool hidden = false;
  bool hasValue = false;
  std::string value;
  std::string exec;
};

DesktopEntry ReadEntry(const std::string& path) {
  DesktopEntry entry;
  // Only a regular file is an entry: a folder or a pipe there is none (and
  // opening a pipe would wait for a writer).
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return entry;
  std::ifstream in(path, std::ios::binary);
  if (!in) return entry;
  // found is set once the file opens, even with no [Desktop Entry] group. Only keys inside that
  // group count, and a repeated key's last value wins, except that Hidden and
  // X-GNOME-Autostart-enabled can only switch the entry off.
  entry.found = true;
  std::string line;
  bool inMain = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inMain = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (!inMain || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t start = eq + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    const std::string value = UnescapeString(line.substr(start));
    if (key == kValueKey) {
      entry.hasValue = true;
      entry.value = value;
    } else if (key == "Exec") {
      entry.exec = value;
    } else if (key == "Hidden") {
      entry.hidden = entry.hidden || value == "true";
    } else if (key == "X-GNOME-Autostart-enabled") {  // switched off in the desktop's settings
      entry.hidden = entry.hidden || value == "false";
    }
  }
  return entry;
}

// A provider with one key, the mount point itself (path ""), holding at most the value named
// m_appName; the name is compared without case.
class RunKeyProvider : public RegProvider {
public:
  explicit RunKeyProvider(std::string appName) : m_appName(std::move(appName)) {}

  bool KeyExists(const std::string& path) override { return path.empty(); }
  std::vector<std::string> SubKeys(const std::string&) override { return {}; }
  bool IsWritable() const override { return true; }

  std::vector<std::string> ValueNames(const std::string& path) override {
    if (!path.empty() || !QueryValue(path, m_appName)) return {};
    return {m_appName};
  }

  // The data is the text plus a terminating zero. For example, an entry lacking kValueKey whose
  // Exec is "/opt/a b/x" 5 reads as /opt/a b/x 5.
  std::optional<RegValue> QueryValue(const std::string& path, const std::string& name) override {
    if (!path.empty() || !EqualsNoCase(name, m_appName)) return std::nullopt;
    DesktopEntry entry = ReadEntry(AutostartEntryPath(m_appName));
    if (!entry.found) entry = ReadEntry(OldAutostartEntryPath(m_appName));
    if (!entry.found || entry.hidden) return std::nullopt;
    std::string text = entry.value;
    if (!entry.hasValue) {  // written by another tool: the command it runs
      text.clear();
      for (const std::string& arg : ParseExecLine(entry.exec))
        text += (text.empty() ? "" : " ") + arg;
    }
    RegValue value{REG_SZ, std::vector<uint8_t>(text.begin(), text.end())};
    value.data.push_back(0);
    return value;
  }

  // Every check runs before any file is touched: a wrong name, a type other than REG_SZ, a control
  // character or a refused command returns an error and writes nothing. One trailing zero is
  // dropped first, so text with or without its terminator is accepted.
  long SetValue(const std::string& path, const std::string& name, const RegValue& value) override {
    if (!path.empty() || !EqualsNoCase(name, m_appName)) return ERROR_ACCESS_DENIED;
    if (value.type != REG_SZ) return ERROR_INVALID_PARAMETER;
    std::string text(value.data.begin(), value.data.end());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    for (char c : text)  // one line of a text file: no zeros or line breaks
      if (static_cast<unsigned char>(c) < 0x20) return ERROR_INVALID_PARAMETER;
    // What starts at login is this application and nothing else.
    if (const std::string refusal = RunCommandRefusal(m_appName, text); !refusal.empty()) {
      ThreadHiveStatus().text = refusal;
      return ERROR_ACCESS_DENIED;
    }

    const std::string file = AutostartEntryPath(m_appName);
    const std::string dir = file.substr(0, file.find_last_of('/'));
    if (!MakeDirectories(dir)) return ERROR_CANTWRITE;
    const std::vector<std::string> argv = SplitRunCommand(text);
    std::ostringstream content;
    // TryExec: once the program is removed, the desktop skips the entry.
    content << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << EscapeString(m_appName) << "\n"
            << "TryExec=" << EscapeString(argv.front()) << "\n"
            << "Exec=" << EscapeString(DesktopExecLine(argv)) << "\n"
            << kValueKey << "=" << EscapeString(text) << "\n";
    if (ReplaceFileContent(file, content.str(), 0666) != 0) return ERROR_CANTWRITE;
    // The entry under its old name goes: it would start the program twice.
    unlink(OldAutostartEntryPath(m_appName).c_str());
    return ERROR_SUCCESS;
  }

  // A file that could not be removed but still exists makes the result ERROR_ACCESS_DENIED even
  // when the other name went; lstat also finds a dangling link. ERROR_FILE_NOT_FOUND means neither
  // file was there.
  long DeleteValue(const std::string& path, const std::string& name) override {
    if (!path.empty() || !EqualsNoCase(name, m_appName)) return ERROR_FILE_NOT_FOUND;
    // The entry under either name.
    bool removed = false, left = false;
    for (const std::string& file :
         {AutostartEntryPath(m_appName), OldAutostartEntryPath(m_appName)}) {
      if (std::remove(file.c_str()) == 0)
        removed = true;
      else
        left = left || FileExistsHere(file);
    }
    if (left) return ERROR_ACCESS_DENIED;
    return removed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }

private:
  static bool FileExistsHere(const std::string& file) {
    struct stat st {};
    return lstat(file.c_str(), &st) == 0;
  }

  const std::string m_appName;
};

}  // namespace

std::string AutostartEntryPath(const std::string& appName) {
  return XdgConfigHome() + "/autostart/" + kDesktopIdPrefix + appName + ".desktop";
}

std::string OldAutostartEntryPath(const std::string& appName) {
  return XdgConfigHome() + "/autostart/" + appName + ".desktop";
}

std::string AutostartEntryPath() {
  const std::string app = RunKeyApplication();
  return app.empty() ? "" : AutostartEntryPath(app);
}

std::vector<std::string> SplitRunCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  std::istringstream in(command);
  while (in >> word) words.push_back(word);
  if (words.empty()) return {};
  // Try "a", "a b", "a b c", ... as the program, as Windows does with an
  // unquoted path. Runs of blanks inside the path are kept as written.
  size_t end = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    // The search continues from the previous word's end, so a word that repeats in the path is
    // found at its own place. With an executable /opt/my app/run, "/opt/my app/run 3" tries
    // /opt/my, then /opt/my app/run, and gives {/opt/my app/run, 3}.
    end = command.find(words[i], end) + words[i].size();
    const std::string program =
        command.substr(command.find(words[0]), end - command.find(words[0]));
    if (IsExecutableFile(program)) {
      std::vector<std::string> argv{program};
      argv.insert(argv.end(), words.begin() + static_cast<long>(i) + 1, words.end());
      return argv;
    }
  }
  const size_t first = command.find(words[0]);
  // If no prefix is executable, a last word of digits becomes the one argument, so "/gone/app 12"
  // gives {/gone/app, 12}; otherwise the whole command, with trailing blanks trimmed, is the
  // program.
  if (words.size() > 1 && AllDigits(words.back())) {
    const size_t last = command.rfind(words.back());
    std::string program = command.substr(first, last - first);
    while (!program.empty() && (program.back() == ' ' || program.back() == '\t'))
      program.pop_back();
    return {program, words.back()};
  }
  std::string program = command.substr(first);
  while (!program.empty() && (program.back() == ' ' || program.back() == '\t')) program.pop_back();
  return {program};
}

std::string DesktopExecLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    std::string quoted = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
      if (c == '%') quoted += '%';
    }
    quoted += '"';
    line += (line.empty() ? "" : " ") + quoted;
  }
  return line;
}

// The override is read under the lock; without one, the program is appName plus kExeSuffix in the
// running program's folder.
std::string RunKeyProgram(const std::string& appName) {
  {
    std::lock_guard<std::mutex> lock(g_programLock);
    if (!g_runKeyProgram.empty()) return g_runKeyProgram;
  }
  return PathDirectory(GetModuleFileName()) + appName + kExeSuffix;
}

void SetRunKeyProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_programLock);
  g_runKeyProgram = path;
}

// Accepted only when the program is RunKeyProgram, by path or file identity, followed by no
// argument or by one of at most kDayDigits digits. So "<program> 365" passes, while "<program> -x"
// and "<program> 1 2" are refused.
std::string RunCommandRefusal(const std::string& appName, const std::string& command) {
  const std::string program = RunKeyProgram(appName);
  const std::vector<std::string> argv = SplitRunCommand(command);
  const bool ok = !argv.empty() && SameProgram(argv[0], program) &&
                  (argv.size() == 1 ||
                   (argv.size() == 2 && AllDigits(argv[1]) && argv[1].size() <= kDayDigits));
  if (ok) return "";
  return "the Run entry \"" + appName + "\" may only start " + program +
         " (optionally followed by a day number), not '" + command + "'";
}

std::shared_ptr<RegProvider> MakeRunKeyProvider(const std::string& appName) {
  return std::make_shared<RunKeyProvider>(appName);
}
