/*
 * Parsing and reading for command-line tools. Args walks argv once: arguments starting with '-'
 * are looked up in the caller's option table and stored by name, and the rest are kept in order as
 * positionals. Wrong usage throws UsageError. ReadFileArgument reads a named file or standard
 * input up to a byte limit and throws Failure when it cannot. The Parse functions accept only
 * exact shapes and ranges, and name the argument in their UsageError.
 */
#include "lumen/args.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <locale.h>

namespace {

// Linear search by exact name over the caller's table; nullptr means the option is unknown.
const OptionDef* FindOption(std::initializer_list<OptionDef> options, const std::string& name) {
  for (const OptionDef& o : options)
    if (name == o.name) return &o;
  return nullptr;
}

// Out-of-range spans count as not digits, so "2024-6-01" fails on its length before any field is
// read.
bool AllDigits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Callers check the span with AllDigits first, so atoi never meets a sign or stray characters.
int Field(const std::string& s, size_t from, size_t count) {
  return std::atoi(s.substr(from, count).c_str());
}

}  // namespace

// A lone "-" and anything not starting with '-' are positional, and so is everything after "--". A
// name is the whole argument up to its first '=', so "--day=5" gives "--day" and "5". A repeated
// option keeps its last value. Counts are checked only after the whole list is read: with at most
// one positional, "a b" fails naming 'b'.
Args::Args(const std::vector<std::string>& argv, std::initializer_list<OptionDef> options,
           size_t minPositional, size_t maxPositional) {
  bool optionsEnded = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      m_positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionDef* def = FindOption(options, name);
    if (!def) throw UsageError("unknown option '" + name + "'");
    if (!def->takesValue) {
      if (eq != std::string::npos) throw UsageError("option '" + name + "' takes no value");
      m_values[name] = "";
    } else if (eq != std::string::npos) {
      m_values[name] = arg.substr(eq + 1);
    } else {
      if (i + 1 >= argv.size()) throw UsageError("option '" + name + "' needs a value");
      // The next argument is taken as the value even when it starts with '-'.
      m_values[name] = argv[++i];
    }
  }
  if (m_positional.size() < minPositional) throw UsageError("missing argument");
  if (m_positional.size() > maxPositional)
    throw UsageError("unexpected argument '" + m_positional[maxPositional] + "'");
}

// A flag that was given is stored as "", so Get returns "" for it, not the fallback.
std::string Args::Get(const std::string& name, const std::string& fallback) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second;
}

// Stops at "--", so "-- -h" asks for nothing. Option values are not skipped, so "--name -h" counts
// as a request for help.
bool WantsHelp(const std::vector<std::string>& argv) {
  for (const std::string& arg : argv) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// Only exact multiples get a unit: 2048 gives "2 KiB", 1048576 gives "1 MiB", and 1536 stays "1536
// bytes".
std::string ByteCount(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

// Why a file of this kind is not read, or "" for a regular file.
std::string NotAFile(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a pipe (give '-' to read standard input)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a file";
}

// Reads fd to its end; Failure naming name when it holds more than maxBytes.
std::string ReadAll(int fd, const std::string& name, size_t maxBytes) {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure("cannot read " + name + ": " + std::strerror(errno));
    if (n == 0) return data;
    if (static_cast<size_t>(n) > maxBytes - data.size())
      throw Failure(name + " is larger than " + ByteCount(maxBytes) +
                    ", the most this command reads; nothing was changed");
    data.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

// "-" means standard input, which has no size to check in advance. When stat fails, open runs
// anyway and its errno is what gets reported.
std::string ReadFileArgument(const std::string& file, size_t maxBytes) {
  if (file == "-") return ReadAll(STDIN_FILENO, "standard input", maxBytes);
  // Looked at before it is opened (opening a pipe waits for a writer), and
  // again once open, without waiting, in case it was replaced meanwhile.
  struct stat st {};
  if (stat(file.c_str(), &st) == 0)
    if (const std::string why = NotAFile(st.st_mode); !why.empty())
      throw Failure("cannot read '" + file + "': " + why);
  // O_NONBLOCK keeps the open from waiting if a pipe was put in the file's place after the stat.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Failure("cannot read '" + file + "': " + std::strerror(errno));
  // Closes the descriptor on every way out, thrown Failures included.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (fstat(fd, &st) != 0) throw Failure("cannot read '" + file + "': " + std::strerror(errno));
  if (const std::string why = NotAFile(st.st_mode); !why.empty())
    throw Failure("cannot read '" + file + "': " + why);
  // st_size rejects a too-large file before any read. ReadAll still enforces the cap in case the
  // file grows.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes)
    throw Failure("'" + file + "' is larger than " + ByteCount(maxBytes) +
                  ", the most this command reads; nothing was changed");
  // Blocking is restored so that ReadAll's read calls wait for data as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return ReadAll(fd, "'" + file + "'", maxBytes);
}

// Only exactly ten characters in the YYYY-MM-DD shape are accepted, and CDateTime must then accept
// the values: "2023-02-29" has the right shape but still throws.
CDateTime ParseDate(const std::string& text, const std::string& what) {
  if (text.size() == 10 && AllDigits(text, 0, 4) && text[4] == '-' && AllDigits(text, 5, 2) &&
      text[7] == '-' && AllDigits(text, 8, 2)) {
    const CDateTime date(Field(text, 0, 4), Field(text, 5, 2), Field(text, 8, 2));
    if (date.IsValid()) return date;
  }
  throw UsageError(what + " must be a date YYYY-MM-DD, not '" + text + "'");
}

CDateTime ParseDateTime(const std::string& text, const std::string& what) {
  if (text.size() == 19 && text[10] == ' ' && AllDigits(text, 11, 2) && text[13] == ':' &&
      AllDigits(text, 14, 2) && text[16] == ':' && AllDigits(text, 17, 2)) {
    // The date part goes through ParseDate, so "2024-13-01 10:00:00" throws the date-only message,
    // quoting just "2024-13-01".
    const CDateTime date = ParseDate(text.substr(0, 10), what);
    const CDateTime moment(date.GetYear(), date.GetMonth(), date.GetDay(), Field(text, 11, 2),
                           Field(text, 14, 2), Field(text, 17, 2));
    if (moment.IsValid()) return moment;
  }
  throw UsageError(what + " must be a date and time \"YYYY-MM-DD HH:MM:SS\", not '" + text + "'");
}

double ParseNumber(const std::string& text, const std::string& what, double min, double max) {
  // Numbers on the command line use '.', whatever the locale says.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t previous = uselocale(c);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Overflow (ERANGE, e.g. "1e999"), inf, nan, trailing text and an empty string are all refused.
  const bool ok = !text.empty() && end && *end == '\0' && errno == 0 && std::isfinite(value);
  uselocale(previous);
  if (!ok) throw UsageError(what + " must be a number, not '" + text + "'");
  if (value < min || value > max) {
    char range[96];
    std::snprintf(range, sizeof range, " must lie between %g and %g, not ", min, max);
    throw UsageError(what + range + text);
  }
  return value;
}

long ParseInteger(const std::string& text, const std::string& what, long min, long max) {
  char* end = nullptr;
  errno = 0;
  // strtol accepts leading spaces and a sign, so " -5" parses. Out-of-range input sets errno and
  // is reported as not a whole number.
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || errno != 0)
    throw UsageError(what + " must be a whole number, not '" + text + "'");
  if (value < min || value > max)
    throw UsageError(what + " must lie between " + std::to_string(min) + " and " +
                     std::to_string(max) + ", not " + text);
  return value;
}
