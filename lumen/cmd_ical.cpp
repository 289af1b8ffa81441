// lumen export ical, lumen import ical.
#include "common/version.h"
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/ical/ical_export.h"
#include "lumen/ical/ical_import.h"
#include "lumen/ical/ical_text.h"
#include "lumen/ical/import_plan.h"
#include "lumen/import_state_file.h"
#include "lumen/output.h"
#include "lumen/store_access.h"
#include "orrery/notes/use_note.h"
#include "platform/charset.h"
#include "platform/file.h"
#include "platform/winapp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

// Profile section and entry where CalendarId stores the identifier given with --calendar-id and
// reads it back on later exports.
constexpr const char* kCalendarSection = "Calendar";
constexpr const char* kIdEntry = "Id";
// Passed to ReplaceFileContent as the permission bits of the exported file: read and write for the
// owner only.
constexpr unsigned kExportFileMode = 0600;  // as the notes files

// What the UIDs of the exported events are made from: the identifier given
// with --calendar-id (then stored), else the stored one, else the one every
// profile shares. Earlier versions stored one made at random; it is kept, so
// that calendars which imported their exports are updated, not doubled.
constexpr const char* kSharedCalendarId = "notes";
// The usage message in CalendarId spells out this 64, so the two change together.
constexpr size_t kMaxCalendarIdLength = 64;

// Accepts only non-empty text of at most 64 ASCII letters, digits, '.', '_' and '-'. For example,
// "home.cal" passes and "my cal" fails on its space; an empty or unreadable profile entry fails
// too, which sends CalendarId to the shared identifier.
bool IsCalendarId(const std::string& id) {
  return !id.empty() && id.size() <= kMaxCalendarIdLength &&
         id.find_first_not_of(
             "0123456789abcdefghijklmnopqrstuvwxyz"
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ._-") == std::string::npos;
}

// An explicit --calendar-id is checked before anything is stored, so a bad one throws UsageError
// and leaves the profile alone. A good one is written to the profile. If it cannot be stored, that
// only brings a warning, and the given identifier is still used for this export. Without the
// option, the stored entry is used only when it passes IsCalendarId; otherwise kSharedCalendarId
// is used.
std::string CalendarId(const Args& args) {
  CWinApp* app = AfxGetApp();
  if (args.Has("--calendar-id")) {
    const std::string id = args.Get("--calendar-id");
    if (!IsCalendarId(id))
      throw UsageError("--calendar-id takes 1 to 64 letters, digits, '.', '_' or '-', not '" + id +
                       "'");
    // A missing application object counts as a failed write: the warning is printed and the export
    // goes on.
    if (!app || !app->WriteProfileString(kCalendarSection, kIdEntry, id))
      std::fprintf(stderr,
                   "lumen export ical: the calendar identifier could not be stored; give "
                   "--calendar-id again at the next export\n");
    return id;
  }
  const std::string stored =
      app ? app->GetProfileString(kCalendarSection, kIdEntry) : std::string();
  return IsCalendarId(stored) ? stored : kSharedCalendarId;
}

// A note's text for the terminal, its later lines indented under the first.
std::string Shown(const std::string& note) {
  // The text is converted for the terminal first, then four spaces follow each newline, so "a\nb"
  // becomes "a\n    b".
  const std::string text = TextFor(stdout, note);
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    shown += c;
    if (c == '\n') shown += "    ";
  }
  return shown;
}

// Only exactly 1 takes the singular; 0 takes the plural, as in "0 notes".
const char* Plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// "annual MM-DD" or "YYYY-MM-DD", for the lists of changes.
std::string DayName(const ImportDay& day) {
  // Annual days carry no meaningful year, so only month and day are shown.
  return day.annual ? "annual " + day.date.Format("%m-%d") : day.date.Format("%Y-%m-%d");
}

// An empty list prints nothing, not even its heading. Each change is printed as "  day: text",
// followed by a "    by " line when the change has a by text.
void PrintChanges(const char* heading, const std::vector<ImportPlan::Change>& changes) {
  if (changes.empty()) return;
  std::printf("%s\n", heading);
  for (const ImportPlan::Change& c : changes) {
    std::printf("  %s: %s\n", DayName(c.day).c_str(), Shown(c.text).c_str());
    if (c.by.empty()) continue;
    // Its later lines under its first.
    std::string by = Shown(c.by);
    // Shown has already indented the later lines of by by four spaces. Each "\n    " (5
    // characters) becomes a newline and seven spaces, which lines them up under the text after "
    // by " (4 + 3 columns). The search restarts at at + 8, past the 8 characters just written, so
    // the inserted spaces are never matched again.
    for (size_t at = by.find("\n    "); at != std::string::npos; at = by.find("\n    ", at + 8))
      by.replace(at, 5, "\n       ");
    std::printf("    by %s\n", by.c_str());
  }
}

// What names the file in the import records: its absolute path, or "-".
std::string SourceName(const std::string& file) {
  // "-" stands for standard input and is kept as it is. realpath with a null buffer allocates the
  // result, which is freed here. When the path cannot be resolved, the name as given is used.
  if (file == "-") return file;
  char* resolved = realpath(file.c_str(), nullptr);
  const std::string name = resolved ? resolved : file;
  std::free(resolved);
  return name;
}

}  // namespace

// Takes at most one positional argument, the output file or "-". Years whose 1 January is not a
// valid date are dropped. Without --from or --to, the range runs from 1 January of the first
// listed note year to 31 December of the last one. When there are no note years, the current year
// is used for both ends.
int RunExportICal(const CommandArgs& argv) {
  const Args args(argv, {{"--from", true}, {"--to", true}, {"--calendar-id", true}}, 0, 1);
  CNoteStore store;
  MoveTo(store, CDateTime::GetCurrentTime().GetDate());
  std::vector<int> years;
  for (int year : store.GetNoteYears())
    if (CDateTime(year, 1, 1).IsValid()) years.push_back(year);
  const int today = CDateTime::GetCurrentTime().GetYear();
  const CDateTime from = args.Has("--from")
                             ? ParseDate(args.Get("--from"), "--from")
                             : CDateTime(years.empty() ? today : years.front(), 1, 1);
  const CDateTime to = args.Has("--to") ? ParseDate(args.Get("--to"), "--to")
                                        : CDateTime(years.empty() ? today : years.back(), 12, 31);
  // Equal dates pass, which exports a single day.
  if (to < from) throw UsageError("--to lies before --from");
  // Called only after both dates are checked, so a date error never stores a new calendar
  // identifier.
  const std::string calendarId = CalendarId(args);

  ICalExport notes;
  notes.firstYear = from.GetYear();
  // Only years that overlap from..to are read. AddYearNotes also gets the range and the annual
  // notes, while AddAnnualNotes below is called once and without the range.
  for (int year : years)
    if (year >= from.GetYear() && year <= to.GetYear())
      AddYearNotes(notes, year, store.GetYearNotes(year), store.GetAnnualNotes(), from, to);
  AddAnnualNotes(notes, store.GetAnnualNotes());
  // Reported after every year has been read, so one report covers all the read failures.
  ReportReadFailures(store);

  const std::string text = WriteICalendar(
      notes, calendarId, "-//Lumen Almanac//lumen " LUMEN_VERSION "//EN", std::time(nullptr));
  // Writing to standard output prints no summary, so the output holds only the calendar text.
  if (args.Positional().empty() || args.Positional()[0] == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  // Replaced whole: a calendar that reads the file never sees half of it.
  const std::string& file = args.Positional()[0];
  // If stat fails, for example because the file does not exist yet, the write still goes ahead.
  // Only an existing path that is not a regular file, such as a directory, is refused.
  struct stat st {};
  if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw Failure("'" + file + "' is not a file");
  // A nonzero return is an errno value, turned into text by strerror.
  if (const int error = ReplaceFileContent(file, text, kExportFileMode))
    throw Failure("cannot write '" + file + "': " + std::strerror(error));
  std::printf("Exported %zu dated %s and %zu annual %s from %s to %s into '%s'.\n",
              notes.dated.size(), Plural(notes.dated.size(), "note", "notes"), notes.annual.size(),
              Plural(notes.annual.size(), "note", "notes"), from.Format("%Y-%m-%d").c_str(),
              to.Format("%Y-%m-%d").c_str(), file.c_str());
  return 0;
}

// Takes exactly one FILE. Its reading is capped at kICalMaxFileBytes. The window starts from
// DefaultICalWindow, and each end can be overridden. A parse failure throws before the note store
// is opened, so nothing is changed.
int RunImportICal(const CommandArgs& argv) {
  const Args args(
      argv, {{"--dry-run", false}, {"--replace", false}, {"--from", true}, {"--to", true}}, 1, 1);
  const bool dryRun = args.Has("--dry-run");
  const std::string& file = args.Positional()[0];
  ICalWindow window = DefaultICalWindow();
  if (args.Has("--from")) window.from = ParseDate(args.Get("--from"), "--from");
  if (args.Has("--to")) window.to = ParseDate(args.Get("--to"), "--to");
  if (window.to < window.from) throw UsageError("--to lies before --from");
  ICalImport content;
  std::string error;
  if (!ReadICalendar(ReadFileArgument(file, kICalMaxFileBytes), &content, &error, window))
    throw Failure("'" + file + "': " + TextFor(stderr, error) + "; nothing was changed");

  CNoteStore store;
  const CDateTime today = CDateTime::GetCurrentTime().GetDate();
  MoveTo(store, today);
  // Annual notes go on their day in this year (29 February in a leap year).
  auto storeDate = [&](const ImportDay& d) {
    if (!d.annual) return d.date;
    const CDateTime here(today.GetYear(), d.date.GetMonth(), d.date.GetDay());
    return here.IsValid() ? here : d.date;
  };
  // Repositions the store and then returns that day's current text; PlanImport uses it to compare
  // against and extend existing notes.
  auto read = [&](const ImportDay& d) {
    store.SetDate(storeDate(d));
    return d.annual ? store.GetAnnualText() : store.GetDatedText();
  };
  std::string stateProblem;
  // A problem here is only a warning, but it also stops the records from being rewritten at the
  // end of the run.
  const std::vector<ImportRecord> records = ReadImportRecords(store.GetDirectory(), &stateProblem);
  if (!stateProblem.empty())
    PrintText("lumen import ical: " + stateProblem +
                  "; lines of earlier imports are neither replaced nor removed",
              stderr);

  // An event whose line would make a day's text too long changes nothing:
  // the import is planned again without it until every line fits.
  ImportPlanOptions options;
  options.source = SourceName(file);
  options.replace = args.Has("--replace");
  options.window = window;
  options.maxLength = kMaxNoteLength;
  // Each pass moves the events listed in tooLong into left and into options.leftOut, then plans
  // again. The loop ends when a plan reports none. left is keyed by event, and map::insert never
  // overwrites, so the first too-long line seen for an event is the one kept.
  ImportPlan plan = PlanImport(content, records, options, read);
  std::map<size_t, const ICalImport::Line*> left;
  while (!plan.tooLong.empty()) {
    left.insert(plan.tooLong.begin(), plan.tooLong.end());
    for (const auto& [event, line] : plan.tooLong) options.leftOut.insert(event);
    plan = PlanImport(content, records, options, read);
  }
  // Each left-out event is appended to the parser's own skipped entries, with the reason it was
  // left out.
  for (const auto& [event, line] : left)
    content.skipped.push_back({line->summary, line->when,
                               "would make the notes of " + DayName({line->annual, line->date}) +
                                   " longer than " + ByteCount(kMaxNoteLength) +
                                   ", the most a day holds"});

  // The days of one kind (and, dated, of one year) into the store.
  auto write = [&](bool annual, int year) {
    // Writes only the days of the requested kind, and for dated days only those of the given year;
    // the annual call passes 0, which is ignored.
    for (const auto& [day, text] : plan.texts) {
      if (day.annual != annual || (!annual && day.date.GetYear() != year)) continue;
      store.SetDate(storeDate(day));
      annual ? store.SetAnnualText(text) : store.SetDatedText(text);
    }
  };
  // What was added, the annual notes first, then a year at a time.
  std::string annualChanges;
  // Kept per year, so the lines of added notes are printed in the same order in which the years
  // are saved.
  std::map<int, std::string> yearChanges;
  for (const ImportPlan::Change& c : plan.added)
    (c.day.annual ? annualChanges : yearChanges[c.day.date.GetYear()]) +=
        "  " + DayName(c.day) + ": " + Shown(c.text) + "\n";

  // Counts only the remind flags actually set by addFlag.
  size_t flagged = 0;
  // Expects the store to be positioned on the flag's day already. A day whose remind is already
  // nonzero is left alone and not counted.
  auto addFlag = [&](const ICalImport::Flag& flag, std::string& changes) {
    if ((flag.annual ? store.GetAnnualRemind() : store.GetDatedRemind()) != 0) return;
    flag.annual ? store.SetAnnualRemind(1) : store.SetDatedRemind(1);
    ++flagged;
    changes += "  " + DayName({flag.annual, flag.date}) + ": remind in advance\n";
  };
  // Annual texts and flags are written before any year is handled, so they go out with the first
  // save.
  write(true, 0);
  for (const ICalImport::Flag& flag : content.flags)
    if (flag.annual && !left.count(flag.event)) {
      store.SetDate(storeDate({true, flag.date}));
      addFlag(flag, annualChanges);
    }
  // The set holds every year that has a dated text or a dated flag, in ascending order, so each
  // year is saved once.
  std::set<int> years;
  for (const auto& [day, text] : plan.texts)
    if (!day.annual) years.insert(day.date.GetYear());
  std::map<int, std::vector<const ICalImport::Flag*>> yearFlags;
  for (const ICalImport::Flag& flag : content.flags)
    if (!flag.annual && !left.count(flag.event)) {
      years.insert(flag.date.GetYear());
      yearFlags[flag.date.GetYear()].push_back(&flag);
    }

  std::string changes = annualChanges;
  std::string saved;
  // A dry run discards the pending changes. Otherwise it saves, and the failure message names the
  // years already saved: saved grows only after finishYear returns.
  auto finishYear = [&](const std::string& what) {
    if (dryRun) {
      store.DiscardChanges();
    } else if (!store.SaveChanges()) {
      const std::string why = store.GetSaveError();
      Fail(store, "the notes" + what + " could not be saved in '" + store.GetDirectory() + "'" +
                      (why.empty() ? "" : ": " + why) +
                      (saved.empty() ? "" : "; those of " + saved + " were saved"));
    } else {
      ReportDamage(store);
    }
  };
  // Each year is written, flagged and saved on its own. A failed save in a later year leaves the
  // earlier years saved.
  for (int year : years) {
    write(false, year);
    changes += yearChanges[year];
    for (const ICalImport::Flag* flag : yearFlags[year]) {
      // Dated flags are positioned on their own date; storeDate only remaps annual days.
      store.SetDate(flag->date);
      addFlag(*flag, changes);
    }
    finishYear(" of " + std::to_string(year));
    saved += (saved.empty() ? "" : ", ") + std::to_string(year);
  }
  // With no dated years, the annual changes still have to be saved or discarded.
  if (years.empty()) finishYear("");
  ReportReadFailures(store);
  // Remembered once the notes are saved: a failure above leaves the
  // records as they were, which at worst adds a newer line beside an old.
  if (!dryRun && stateProblem.empty())
    if (const std::string why = WriteImportRecords(store.GetDirectory(), plan.records);
        !why.empty())
      PrintText("lumen import ical: what this import wrote could not be remembered (" + why +
                    "); a newer version of these events will be added beside them",
                stderr);

  // The changes text holds the annual lines first, then the lines of each year in order.
  if (!changes.empty()) std::printf("%s\n%s", dryRun ? "Would add:" : "Added:", changes.c_str());
  PrintChanges(dryRun ? "Would replace:" : "Replaced:", plan.replaced);
  PrintChanges(dryRun ? "Would remove:" : "Removed:", plan.removed);
  PrintChanges("Changed since they were imported, left as they are:", plan.kept);
  if (!content.skipped.empty()) {
    std::printf("Skipped:\n");
    for (const ICalImport::Skipped& s : content.skipped)
      PrintText("  " + s.when + " \"" + FirstLine(s.summary) + "\": " + s.reason);
  }
  if (!content.series.empty()) {
    std::printf("Repeating, from %s to %s:\n", window.from.Format("%Y-%m-%d").c_str(),
                window.to.Format("%Y-%m-%d").c_str());
    for (const ICalImport::Series& s : content.series)
      PrintText("  " + s.when + " \"" + FirstLine(s.summary) +
                "\": " + std::to_string(s.occurrences) + " " +
                Plural(s.occurrences, "occurrence", "occurrences"));
  }
  // Skipped entries whose event field is false are counted as "other entries"; the rest count as
  // events.
  const size_t others = std::count_if(content.skipped.begin(), content.skipped.end(),
                                      [](const ICalImport::Skipped& s) { return !s.event; });
  const size_t events = content.skipped.size() - others;
  std::string skipped = std::to_string(events) + " " + Plural(events, "event", "events");
  if (others)
    skipped += " and " + std::to_string(others) + " other " + Plural(others, "entry", "entries");
  std::string more;
  if (!plan.replaced.empty()) more += ", " + std::to_string(plan.replaced.size()) + " replaced";
  if (!plan.removed.empty()) more += ", " + std::to_string(plan.removed.size()) + " removed";
  if (!plan.kept.empty())
    more += ", " + std::to_string(plan.kept.size()) + " changed since imported";
  const size_t added = plan.added.size();
  // For example: "Dry run: 2 notes and 0 remind flags would be added, 1 replaced, 3 already there,
  // 1 event skipped."
  std::printf("%s%zu %s and %zu remind %s %s%s, %zu already there, %s skipped.\n",
              dryRun ? "Dry run: " : "", added, Plural(added, "note", "notes"), flagged,
              Plural(flagged, "flag", "flags"), dryRun ? "would be added" : "added", more.c_str(),
              plan.present, skipped.c_str());
  if (dryRun) std::printf("Nothing was written.\n");
  return 0;
}
