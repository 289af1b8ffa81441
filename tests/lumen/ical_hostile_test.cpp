// lumen import ical given calendars made to hang it, fill its memory, open
// paths or command the terminal: each case ends within the time and memory
// the test gives it, with the documented error or a correct import.
#include "tests/lumen/lumen_run.h"

#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kOrrery = "Software\\Vantrel Software\\Lumen Almanac\\Orrery";
#ifdef LUMEN_SANITIZED
// The sanitizers reserve terabytes of address space and run slower.
constexpr rlim_t kMemoryLimit = RLIM_INFINITY;
constexpr const char* kSeconds = "60";
#else
// Outside sanitizer builds lumen gets 1 GiB (1 << 30 bytes) of address space.
constexpr rlim_t kMemoryLimit = rlim_t(1) << 30;
constexpr const char* kSeconds = "20";
#endif

// Result of RunLimited: status stays -1 when a setup call fails or the child ends by a signal
// instead of exiting; out holds the output file's or the terminal's bytes.
struct Limited {
  int status = -1;  // 124 or 137 when timeout stopped it
  std::string out, err;
};

// Runs lumen in box's registry and notes under timeout and a limit on its
// address space (ulimit -v), with TZ=UTC. Standard input is stdinFile, or
// when empty a pipe that stays open and never brings a byte; on a terminal
// when asked (a raw pseudo-terminal).
Limited RunLimited(const LumenSandbox& box, const std::vector<std::string>& args,
                   const std::string& stdinFile = {}, bool terminal = false) {
  Limited r;
  // The parent keeps quiet's write end open until the child is reaped, so reading standard input
  // blocks instead of meeting end of file.
  int quiet[2];
  if (pipe(quiet) != 0) return r;
  int master = -1, slave = -1;
  if (terminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
    // Raw mode stops the terminal from echoing and from turning LF into CR LF, so out holds the
    // bytes as lumen wrote them.
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
  }
  // Output and errors go to files, not pipes, so a large output cannot stall the child on a full
  // pipe while the parent waits.
  const std::string out = box.file("limited.out"), err = box.file("limited.err");
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = stdinFile.empty() ? quiet[0] : open(stdinFile.c_str(), O_RDONLY);
    const int fds[3] = {in,
                        terminal ? slave : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                        open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    // dup2 puts the three descriptors on 0, 1 and 2, which timeout and lumen inherit through exec.
    for (int i = 0; i < 3; ++i) dup2(fds[i], i);
    if (master >= 0) close(master);
    const rlimit memory{kMemoryLimit, kMemoryLimit};
    // RLIMIT_AS carries through exec to timeout and lumen, so an allocation past the limit fails
    // inside the run and does not grow without bound.
    setrlimit(RLIMIT_AS, &memory);
    // Registry, config and data point into the sandbox; a UTF-8 C locale and UTC keep texts and
    // times the same on every machine.
    setenv("LUMEN_REGISTRY_DIR", box.file("registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", box.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", box.file("data").c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    // timeout -s KILL sends a signal that cannot be caught, so a run that hangs ends after
    // kSeconds with status 137.
    std::vector<char*> argv{const_cast<char*>("timeout"), const_cast<char*>("-s"),
                            const_cast<char*>("KILL"), const_cast<char*>(kSeconds),
                            const_cast<char*>(LUMEN_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp("timeout", argv.data());
    // 127 marks a failed exec, as a shell does for a missing command.
    _exit(127);
  }
  // Only the read end is closed here; the write end stays open until after waitpid.
  close(quiet[0]);
  if (terminal) {
    close(slave);
    // The terminal is read while the child runs, before waiting, so output cannot fill the
    // pseudo-terminal's buffer and stall the child.
    r.out = ReadTerminal(master);
  }
  int status = 0;
  // status stays -1 if the child was killed by a signal directly.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  close(quiet[1]);
  if (!terminal) r.out = ReadFileBytes(out);
  r.err = ReadFileBytes(err);
  return r;
}

std::string Calendar(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The UID is the summary, so summaries must differ within a file; start follows DTSTART directly,
// so it begins with ':' or with ';' parameters.
std::string Event(const std::string& start, const std::string& summary,
                  const std::string& more = {}) {
  return "BEGIN:VEVENT\r\nUID:" + summary + "\r\nDTSTART" + start + "\r\nSUMMARY:" + summary +
         "\r\n" + more + "END:VEVENT\r\n";
}

// A zone whose standard time repeats by rule, used by one event.
std::string ZoneCalendar(const std::string& rule) {
  // Zone Evil's standard time starts in 1970 at offset +0100 and repeats by the given rule; the
  // one event, "zoned", is at 10:00 local on 2026-01-01.
  return Calendar(
      "BEGIN:VTIMEZONE\r\nTZID:Evil\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:" + rule +
      "\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
      Event(";TZID=Evil:20260101T100000", "zoned"));
}

class LumenICalHostile : public ::testing::Test {
protected:
  // Each test starts with its notes folder in the sandbox.
  void SetUp() override {
    box.Import("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + kOrrery +
               "\\Schedule]\n\"Path\"=\"" + box.notesDir() + "/\"\n");
  }
  // Overwrites the file on each call and returns its full path.
  std::string Write(const std::string& name, const std::string& text) const {
    WriteFileBytes(box.file(name), text);
    return box.file(name);
  }
  LumenSandbox box;
};

TEST_F(LumenICalHostile, TimeZonesAreNamesAndBoundedRules) {
  const std::string fifo = box.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // never written: opening it would wait
  // Expected texts are parts of stdout; with TZ=UTC, 10:00 in Berlin in January (UTC+1) shows as
  // 09:00, 10:00 Tokyo time (UTC+9) as 01:00, and the yearly Evil zone at +0100 as 09:00.
  const struct {
    std::string file, shown;
  } cases[] = {
      {ZoneCalendar("FREQ=MINUTELY"),
       "\"zoned\": is in the time zone 'Evil' of the file, which repeats every minute (a time "
       "zone's rules must repeat yearly)\n"},
      {ZoneCalendar("FREQ=SECONDLY;BYSECOND=0,30"),
       "\"zoned\": is in the time zone 'Evil' of the file, which repeats every second"},
      {ZoneCalendar("FREQ=HOURLY"), "which repeats hourly"},
      {Calendar(Event(";TZID=../../../../etc/passwd:20260101T100000", "up")),
       "\"up\": names the unknown time zone '../../../../etc/passwd'\n"},
      {Calendar(Event(";TZID=/etc/passwd:20260101T100000", "absolute")),
       "\"absolute\": names the unknown time zone '/etc/passwd'\n"},
      {Calendar(Event(";TZID=" + fifo + ":20260101T100000", "fifo")),
       "\"fifo\": names the unknown time zone '" + fifo + "'\n"},
      {Calendar(Event(";TZID=../../../../../../.." + fifo + ":20260101T100000", "fifo up")),
       "\"fifo up\": names the unknown time zone '../../../../../../.." + fifo + "'\n"},
      {Calendar(Event(";TZID=/dev/stdin:20260101T100000", "stdin")),
       "\"stdin\": names the unknown time zone '/dev/stdin'\n"},
      {Calendar(Event(";TZID=../../../../dev/stdin:20260101T100000", "stdin up")),
       "\"stdin up\": names the unknown time zone '../../../../dev/stdin'\n"},
      {Calendar(Event(";TZID=zone.tab:20260101T100000", "tab")),
       "\"tab\": names the unknown time zone 'zone.tab'\n"},
      // Zones that are names: the system's, Windows', the file's own (yearly).
      {Calendar(Event(";TZID=Europe/Berlin:20260101T100000", "Berlin")),
       "  2026-01-01: 09:00 Berlin\n"},
      {Calendar(Event(";TZID=Tokyo Standard Time:20260101T100000", "Tokyo")),
       "  2026-01-01: 01:00 Tokyo\n"},
      {ZoneCalendar("FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1"), "  2026-01-01: 09:00 zoned\n"},
  };
  // Every case must exit 0: a bad zone only skips its event; a TZID that opened the fifo or
  // /dev/stdin (the quiet pipe) would hang until timeout killed it, failing the status check.
  for (const auto& c : cases) {
    // The same zone.ics is rewritten for each case.
    const Limited r = RunLimited(box, {"import", "ical", "--dry-run", Write("zone.ics", c.file)});
    EXPECT_EQ(r.status, 0) << c.file << r.err;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.file << r.out;
  }
}

TEST_F(LumenICalHostile, HugeFilesAreRefusedNamingTheLimit) {
  std::string rules;
  // 200000 rules in one event, ten times the 20000 the import reads.
  for (int i = 0; i < 200000; ++i) rules += "RRULE:FREQ=YEARLY;BYMONTH=1\r\n";
  std::string lines;
  // 1100000 lines, past the 1000000-line limit.
  for (int i = 0; i < 1100000; ++i) lines += "X-A:b\r\n";
  std::string zones;
  // 40 zones of one rule each go past the 32-rule limit.
  for (int i = 0; i < 40; ++i)
    zones += "BEGIN:VTIMEZONE\r\nTZID:Z" + std::to_string(i) +
             "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nRRULE:FREQ=YEARLY\r\n"
             "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const std::string fifo = box.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string rulesFile =
      Write("rules.ics", Calendar(Event(";VALUE=DATE:20260101", "many", rules)));
  // One byte over 32 MiB, so the size check alone must refuse it; the same file also serves as
  // standard input for "-".
  const std::string big = Write("big.ics", std::string((32u << 20) + 1, 'x'));
  const struct {
    std::vector<std::string> args;
    std::string stdinFile, err;
  } cases[] = {
      {{rulesFile},
       "",
       "'" + rulesFile +
           "': it holds more than 20000 repeat rules (RRULE, EXRULE), the most the import reads; "
           "nothing was changed\n"},
      {{Write("lines.ics", Calendar(Event(";VALUE=DATE:20260101", "lines", lines)))},
       "",
       "it holds more than 1000000 lines, the most the import reads; nothing was changed\n"},
      {{Write("line.ics", Calendar(Event(";VALUE=DATE:20260101", "long",
                                         "DESCRIPTION:" + std::string(2u << 20, 'a') + "\r\n")))},
       "",
       "a line of it is longer than 1 MiB, the most the import reads"},
      {{Write("zones.ics", Calendar(zones))}, "", "its time zones hold more than 32 rules"},
      {{big}, "", "'" + big + "' is larger than 32 MiB, the most this command reads"},
      {{"-"}, big, "standard input is larger than 32 MiB, the most this command reads"},
      {{"/dev/zero"}, "", "cannot read '/dev/zero': it is a device, not a file\n"},
      {{fifo}, "", "cannot read '" + fifo + "': it is a pipe (give '-' to read standard input)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"import", "ical"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Limited r = RunLimited(box, args, c.stdinFile);
    // Each refusal exits 1 and writes nothing to stdout.
    EXPECT_EQ(r.status, 1) << c.args[0] << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The rules file was refused whole: no note of "many" was written.
  EXPECT_EQ(box.Run({"notes", "--date", "2026-01-01"}).out.find("many"), std::string::npos);
  const RunResult help = box.Run({"import", "ical", "--help"});
  // The help must name every limit the import keeps.
  for (const char* limit :
       {"32 MiB", "1000000 lines", "1 MiB", "200000 components", "20000 repeat rules", "32 rules",
        "100000 times", "64 KiB", "5000 occurrences", "a file at most 100000", "1000000 steps"})
    EXPECT_NE(help.out.find(limit), std::string::npos) << limit;
}

TEST_F(LumenICalHostile, RepeatingEventsCannotMultiplyWithoutBound) {
  // Every second forever; every second from 1900, counted (so not skipped
  // to the window); as many daily series as the rules allow, never ending.
  const std::string forever = Write(
      "forever.ics",
      Calendar(Event(":20260101T000000Z", "tick", "RRULE:FREQ=SECONDLY\r\n") +
               Event(":19000101T000000Z", "past", "RRULE:FREQ=SECONDLY;COUNT=2000000000\r\n")));
  std::string daily;
  // 20000 daily series from 2000 with no end, each its own UID.
  for (int i = 0; i < 20000; ++i)
    daily += Event(";VALUE=DATE:20000101", "d" + std::to_string(i), "RRULE:FREQ=DAILY\r\n");
  const std::string many = Write("many.ics", Calendar(daily));
  // Each day for a year, each a year long.
  const std::string years =
      Write("years.ics", Calendar(Event(";VALUE=DATE:20260101", "year",
                                        "DTEND;VALUE=DATE:20261231\r\nRRULE:FREQ=DAILY\r\n")));
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> out;
  } cases[] = {
      {{forever},
       {"\"tick\": repeats more than 5000 times from ",
        ", the most the import takes of one event\n",
        "\"past\": repeats more often than the import expands (1000000 steps of all rules of the "
        "file)\n",
        "0 notes and 0 remind flags added, 0 already there, 2 events skipped.\n"}},
      {{many, "--from", "2020-01-01", "--to", "2030-12-31", "--dry-run"},
       {"  2000-01-01 \"d0\": 4018 occurrences\n",
        "\"d24\": would pass the 100000 occurrences the import takes of one file\n",
        "(1000000 steps of all rules of the file)\n", "19976 events skipped.\n"}},
      {{years, "--from", "2026-01-01", "--to", "2026-12-31"},
       {"\"year\": gives more than 5000 days of notes from 2026-01-01 to 2026-12-31",
        "0 notes and 0 remind flags added, 0 already there, 1 event skipped.\n"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"import", "ical"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // With no stdinFile, standard input is the quiet pipe.
    const Limited r = RunLimited(box, args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    for (const std::string& part : c.out)
      EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out.substr(0, 2000);
  }
}

TEST_F(LumenICalHostile, LongNotesAndCrowdedDaysStayWithinTheLongestNote) {
  // A description of very many lines: past the longest note, it is skipped
  // whole; one of 20,000 lines fits and is added and listed whole.
  std::string breaks = "many";
  // 400000 line breaks make a note far longer than 64 KiB, so the event is skipped whole.
  for (int i = 0; i < 400000; ++i) breaks += "\\n";
  std::string lines = "lines";
  // Each "\n." adds a line "." of 3 bytes with CR LF; 5 + 60000 = 60005 fits in 65536.
  for (int i = 0; i < 20000; ++i) lines += "\\n.";
  const std::string file =
      Write("long.ics",
            Calendar(Event(";VALUE=DATE:20260101", "many", "DESCRIPTION:" + breaks + "\r\n") +
                     Event(";VALUE=DATE:20260102", "lines", "DESCRIPTION:" + lines + "\r\n")));
  Limited r = RunLimited(box, {"import", "ical", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  2026-01-01 \"many\": would make the notes of 2026-01-01 longer than "
                       "64 KiB, the most a day holds\n"),
            std::string::npos)
      << r.out.substr(0, 2000);
  // The added note is listed with its continuation lines indented.
  EXPECT_NE(r.out.find("  2026-01-02: lines\n    .\n    .\n"), std::string::npos);
  EXPECT_NE(r.out.find("1 note and 0 remind flags added, 0 already there, 1 event skipped.\n"),
            std::string::npos);

  // An event of three days, one of them one byte too full: on none of them.
  ASSERT_EQ(
      box.Run({"notes", "set", "--date", "2026-05-02", "--dated", std::string(65531, 'n')}).status,
      0);
  // The trip covers 1 to 3 May (DTEND is exclusive); on 2 May 65531 + 2 + 4 ("Trip" with CR LF) is
  // 65537, one byte more than 65536.
  r = RunLimited(box, {"import", "ical",
                       Write("trip.ics", Calendar(Event(";VALUE=DATE:20260501", "Trip",
                                                        "DTEND;VALUE=DATE:20260504\r\n")))});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Skipped:\n  2026-05-01 \"Trip\": would make the notes of 2026-05-02 longer than 64 "
            "KiB, the most a day holds\n0 notes and 0 remind flags added, 0 already there, 1 "
            "event skipped.\n");
  // A day that does not fit keeps the event off its other days as well.
  for (const char* date : {"2026-05-01", "2026-05-03"})
    EXPECT_EQ(box.Run({"notes", "--date", date}).out.find("Trip"), std::string::npos) << date;

  // 100,000 events on one day (and a note already there): the day fills up
  // to the longest note; the events past it are skipped, each named.
  ASSERT_EQ(box.Run({"notes", "set", "--date", "2026-03-01", "--dated", "Mine"}).status, 0);
  std::string crowd;
  for (int i = 0; i < 100000; ++i)
    crowd += Event(":20260301T100000Z", "Event number " + std::to_string(i));
  r = RunLimited(box, {"import", "ical", Write("crowd.ics", Calendar(crowd))});
  EXPECT_EQ(r.status, 0) << r.err;
  // Lines in the order of the file, as many as fit "Mine" and CR LF each.
  auto line = [](size_t n) { return "10:00 Event number " + std::to_string(n); };
  size_t fit = 0;
  // length starts at 4 for "Mine"; each line costs 2 for CR LF plus its length, e.g. line(0) is 20
  // characters, giving 26 after the first.
  for (size_t length = 4; length + 2 + line(fit).size() <= 65536; ++fit)
    length += 2 + line(fit).size();
  const std::string day = box.Run({"notes", "--date", "2026-03-01"}).out;
  EXPECT_TRUE(day.starts_with("Notes for 2026-03-01\nDated:\n  Mine\n  " + line(0) + "\n"));
  EXPECT_NE(day.find("  " + line(fit - 1) + "\nAnnual:"), std::string::npos) << fit;
  // Besides the fit event lines: the header, "Dated:", "Mine", "Annual:", "(none)" and "Remind:
  // 0".
  EXPECT_EQ(std::count(day.begin(), day.end(), '\n'), static_cast<long>(fit + 6));
  const std::string summary = std::to_string(fit) + " notes and 0 remind flags added, 0 " +
                              "already there, " + std::to_string(100000 - fit) +
                              " events skipped.\n";
  EXPECT_TRUE(r.out.ends_with(summary)) << summary;
  // The last event in the file is among those named as skipped.
  EXPECT_NE(r.out.find("  2026-03-01 10:00 \"Event number 99999\": would make the notes of "
                       "2026-03-01 longer than 64 KiB"),
            std::string::npos);
}

TEST_F(LumenICalHostile, TextsOfTheFileCannotCommandTheTerminal) {
  // OSC 52 (write the clipboard) and cursor movement in a TZID and a summary.
  const std::string file = Write(
      "escape.ics",
      Calendar(Event(";TZID=\"X\x1b]52;c;aGk=\x07\x1b[2A\":20260101T100000", "Sum\x1b[31mmary")));
  // Run on a raw pseudo-terminal, so the file's texts come out exactly as a terminal would receive
  // them.
  const Limited r = RunLimited(box, {"import", "ical", file}, {}, true);
  EXPECT_EQ(r.status, 0) << r.err;
  // The summary and the TZID show in caret form.
  EXPECT_NE(r.out.find("\"Sum^[[31mmary\": names the unknown time zone 'X^[]52;c;aGk=^G^[[2A'"),
            std::string::npos)
      << r.out;
  // No raw ESC or BEL reaches the terminal anywhere in the output.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
}

}  // namespace
