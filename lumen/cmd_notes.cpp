// lumen notes, lumen notes set, lumen notes salvage.
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/output.h"
#include "lumen/store_access.h"
#include "orrery/notes/note_store.h"
#include "orrery/notes/notes_file.h"
#include "platform/charset.h"
#include "platform/file.h"

#include <cstdio>

namespace {

// Each line of text indented, so the headings stand out.
void PrintIndented(const std::string& text) {
  // Empty text prints "(none)". Because the loop runs while pos <= size, a trailing newline prints
  // a final empty indented line: "a\n" prints "  a" and then "  ".
  const std::string plain = TextFor(stdout, text);
  if (plain.empty()) {
    std::printf("  (none)\n");
    return;
  }
  size_t pos = 0;
  while (pos <= plain.size()) {
    size_t end = plain.find('\n', pos);
    if (end == std::string::npos) end = plain.size();
    std::printf("  %s\n", plain.substr(pos, end - pos).c_str());
    pos = end + 1;
  }
}

// Indexed 0 to 11 by RunNotesSalvage, where a month counts as recovered when its index is below
// the count it returns.
const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

}  // namespace

// Without --date, it shows today's date at midnight. It prints the dated note, the annual note,
// the remind value and any reminders, then reports a missing folder, read failures and damage.
int RunNotes(const CommandArgs& argv) {
  const Args args(argv, {{"--date", true}}, 0, 0);
  const CDateTime date = args.Has("--date") ? ParseDate(args.Get("--date"), "--date")
                                            : CDateTime::GetCurrentTime().GetDate();
  CNoteStore store;
  MoveTo(store, date);
  std::printf("Notes for %s\n", date.Format("%Y-%m-%d").c_str());
  std::printf("Dated:\n");
  PrintIndented(store.GetDatedText());
  std::printf("Annual:\n");
  PrintIndented(store.GetAnnualText());
  std::printf("Remind: %d\n", store.GetRemind());
  const std::string reminders = store.GetReminders();
  if (!reminders.empty()) PrintText(reminders);
  ReportMissingFolder(store);
  ReportReadFailures(store);
  ReportDamage(store);
  return 0;
}

// --date is required, along with at least one of the three values. The date, the remind value (0
// or 1) and both text lengths are all checked before the store is opened, so a bad value changes
// nothing. Parts that are not given are left untouched.
int RunNotesSet(const CommandArgs& argv) {
  const Args args(
      argv, {{"--date", true}, {"--dated", true}, {"--annual", true}, {"--remind", true}}, 0, 0);
  if (!args.Has("--date")) throw UsageError("--date is needed");
  if (!args.Has("--dated") && !args.Has("--annual") && !args.Has("--remind"))
    throw UsageError("nothing to change: give --dated, --annual or --remind");
  const CDateTime date = ParseDate(args.Get("--date"), "--date");
  const int remind = args.Has("--remind")
                         ? static_cast<int>(ParseInteger(args.Get("--remind"), "--remind", 0, 1))
                         : 0;
  // As stored (CR LF line ends), each within the longest note a day may hold.
  auto text = [&](const char* option, const char* kind) {
    // The argument is converted from ANSI to UTF-8 and then to its stored form. The length is
    // checked after CR LF conversion, so every line break adds a byte.
    const std::string stored = StoredText(AnsiToUtf8(args.Get(option)));
    if (stored.size() > kMaxNoteLength)
      throw Failure(std::string("the ") + kind + " note is " + std::to_string(stored.size()) +
                    " bytes long; a day's note may hold at most " + std::to_string(kMaxNoteLength) +
                    " bytes; nothing was changed");
    return stored;
  };
  const std::string dated = args.Has("--dated") ? text("--dated", "dated") : std::string();
  const std::string annual = args.Has("--annual") ? text("--annual", "annual") : std::string();
  CNoteStore store;
  MoveTo(store, date);
  if (args.Has("--dated")) store.SetDatedText(dated);
  if (args.Has("--annual")) store.SetAnnualText(annual);
  if (args.Has("--remind")) store.SetRemind(remind);
  if (!store.SaveChanges()) FailSave(store);
  ReportDamage(store);
  return 0;
}

// Takes exactly two positionals: the damaged file and a new output file, and it refuses an output
// that already exists. A negative month count means failure and carries the error text.
int RunNotesSalvage(const CommandArgs& argv) {
  const Args args(argv, {}, 2, 2);
  const std::string& file = args.Positional()[0];
  const std::string& out = args.Positional()[1];
  if (FileExists(out)) throw Failure("'" + out + "' already exists; give a new file");
  CUseNote notes;
  std::string error;
  const int months = SalvageNotesFile(file, notes, &error);
  if (months < 0) throw Failure(error);
  if (!WriteNewNotesFile(out, notes, &error)) throw Failure(error);
  for (int m = 0; m < 12; ++m)
    std::printf("%-10s %s\n", kMonthNames[m], m < months ? "recovered" : "not recovered");
  std::printf("%d of 12 months recovered into '%s'.\n", months, out.c_str());
  return 0;
}
