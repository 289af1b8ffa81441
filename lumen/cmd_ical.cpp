// lumen export ical, lumen import ical.
#include "common/version.h"
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/ical/ical_export.h"
#include "lumen/ical/ical_import.h"
#include "lumen/ical/ical_text.h"
#include "lumen/output.h"
#include "lumen/store_access.h"
#include "platform/charset.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/winapp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr const char* kCalendarSection = "Calendar";
constexpr const char* kIdEntry = "Id";
constexpr unsigned kExportFileMode = 0600;

// The profile's calendar identifier, made and stored at the first export.
std::string ProfileCalendarId() {
  CWinApp* app = AfxGetApp();
  std::string id = app ? app->GetProfileString(kCalendarSection, kIdEntry) : std::string();
  const bool usable = !id.empty() && id.size() <= 64 &&
                      id.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos;
  if (usable) return id;
  std::random_device random;
  char hex[33];
  for (int i = 0; i < 4; ++i)
    std::snprintf(hex + 8 * i, 9, "%08x", static_cast<unsigned>(random()));
  id = hex;
  if (!app || !app->WriteProfileString(kCalendarSection, kIdEntry, id))
    std::fprintf(stderr,
                 "lumen export ical: the calendar identifier could not be stored; the next export "
                 "will have other UIDs\n");
  return id;
}

// Writes text to path through a new file beside it, renamed over it when
// complete: a calendar that reads the file never sees half of it.
void WriteWhole(const std::string& path, const std::string& text) {
  struct stat old {};
  const bool existed = stat(path.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) throw Failure("'" + path + "' is not a file");
  CFile out;
  CFileException::Cause cause = CFileException::none;
  if (!out.CreateUnique(PathDirectory(path) + ".lumen-ical-", kExportFileMode, &cause))
    throw Failure("cannot write '" + path + "': " + std::strerror(errno));
  const std::string temp = out.GetFilePath();
  try {
    out.Write(text.data(), text.size());
    out.Flush();
    out.Close();
  } catch (const CFileException&) {
    out.Close();
    std::remove(temp.c_str());
    throw Failure("cannot write '" + path + "'");
  }
  if (existed) chmod(temp.c_str(), old.st_mode & 07777);
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(temp.c_str());
    throw Failure("cannot write '" + path + "': " + std::strerror(error));
  }
}

std::string ReadWhole(const std::string& file) {
  if (file == "-")
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  struct stat st {};
  if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw Failure("cannot read '" + file + "': it is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure("cannot read '" + file + "': " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw Failure("cannot read '" + file + "'");
  return s.str();
}

// A note's text for the terminal, its later lines indented under the first.
std::string Shown(const std::string& note) {
  std::string text = TextFor(stdout, note);
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    text.insert(at + 1, "    ");
  return text;
}

const char* Plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

int RunExportICal(const CommandArgs& argv) {
  const Args args(argv, {{"--from", true}, {"--to", true}}, 0, 1);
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
  if (to < from) throw UsageError("--to lies before --from");

  ICalExport notes;
  notes.firstYear = from.GetYear();
  for (int year : years)
    if (year >= from.GetYear() && year <= to.GetYear())
      AddYearNotes(notes, year, store.GetYearNotes(year), store.GetAnnualNotes(), from, to);
  AddAnnualNotes(notes, store.GetAnnualNotes());
  ReportReadFailures(store);

  const std::string text =
      WriteICalendar(notes, ProfileCalendarId(), "-//Lumen Almanac//lumen " LUMEN_VERSION "//EN",
                     std::time(nullptr));
  if (args.Positional().empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  const std::string& file = args.Positional()[0];
  WriteWhole(file, text);
  std::printf("Exported %zu dated %s and %zu annual %s from %s to %s into '%s'.\n",
              notes.dated.size(), Plural(notes.dated.size(), "note", "notes"), notes.annual.size(),
              Plural(notes.annual.size(), "note", "notes"), from.Format("%Y-%m-%d").c_str(),
              to.Format("%Y-%m-%d").c_str(), file.c_str());
  return 0;
}

int RunImportICal(const CommandArgs& argv) {
  const Args args(argv, {{"--dry-run", false}}, 1, 1);
  const bool dryRun = args.Has("--dry-run");
  const std::string& file = args.Positional()[0];
  ICalImport content;
  std::string error;
  if (!ReadICalendar(ReadWhole(file), &content, &error))
    throw Failure("'" + file + "': " + error + "; nothing was changed");

  CNoteStore store;
  const CDateTime today = CDateTime::GetCurrentTime().GetDate();
  MoveTo(store, today);
  size_t added = 0, flagged = 0, present = 0;
  std::string changes;
  auto note = [&](const std::string& what) { changes += "  " + what + "\n"; };

  // Annual notes first, on their day in this year (or a leap year).
  for (const ICalImport::Line& line : content.lines) {
    if (!line.annual) continue;
    int year = today.GetYear();
    while (!CDateTime(year, line.date.GetMonth(), line.date.GetDay()).IsValid()) ++year;
    store.SetDate(CDateTime(year, line.date.GetMonth(), line.date.GetDay()));
    std::string text = store.GetAnnualText();
    if (!AppendNoteLine(text, line.text)) {
      ++present;
      continue;
    }
    store.SetAnnualText(text);
    ++added;
    note("annual " + line.date.Format("%m-%d") + ": " + Shown(line.text));
  }
  for (const ICalImport::Flag& flag : content.flags) {
    if (!flag.annual) continue;
    int year = today.GetYear();
    while (!CDateTime(year, flag.date.GetMonth(), flag.date.GetDay()).IsValid()) ++year;
    store.SetDate(CDateTime(year, flag.date.GetMonth(), flag.date.GetDay()));
    if (store.GetAnnualRemind()) continue;
    store.SetAnnualRemind(1);
    ++flagged;
    note("annual " + flag.date.Format("%m-%d") + ": remind in advance");
  }

  // Then the dated notes, a year at a time, each year saved once.
  std::map<int, std::vector<const ICalImport::Line*>> lines;
  std::map<int, std::vector<const ICalImport::Flag*>> flags;
  for (const ICalImport::Line& line : content.lines)
    if (!line.annual) lines[line.date.GetYear()].push_back(&line);
  for (const ICalImport::Flag& flag : content.flags)
    if (!flag.annual) flags[flag.date.GetYear()].push_back(&flag);
  std::vector<int> years;
  for (const auto& [year, unused] : lines) years.push_back(year);
  for (const auto& [year, unused] : flags)
    if (!lines.count(year)) years.push_back(year);
  std::sort(years.begin(), years.end());

  std::string saved;
  auto finishYear = [&](const std::string& what) {
    if (dryRun) {
      store.DiscardChanges();
    } else if (!store.SaveChanges()) {
      Fail(store, "the notes" + what + " could not be saved in '" + store.GetDirectory() + "'" +
                      (saved.empty() ? "" : "; those of " + saved + " were saved"));
    } else {
      ReportDamage(store);
    }
  };
  for (int year : years) {
    for (const ICalImport::Line* line : lines[year]) {
      store.SetDate(line->date);
      std::string text = store.GetDatedText();
      if (!AppendNoteLine(text, line->text)) {
        ++present;
        continue;
      }
      store.SetDatedText(text);
      ++added;
      note(line->date.Format("%Y-%m-%d") + ": " + Shown(line->text));
    }
    for (const ICalImport::Flag* flag : flags[year]) {
      store.SetDate(flag->date);
      if (store.GetDatedRemind()) continue;
      store.SetDatedRemind(1);
      ++flagged;
      note(flag->date.Format("%Y-%m-%d") + ": remind in advance");
    }
    finishYear(" of " + std::to_string(year));
    saved += (saved.empty() ? "" : ", ") + std::to_string(year);
  }
  if (years.empty()) finishYear("");
  ReportReadFailures(store);

  if (!changes.empty()) std::printf("%s\n%s", dryRun ? "Would add:" : "Added:", changes.c_str());
  if (!content.skipped.empty()) {
    std::printf("Skipped:\n");
    for (const ICalImport::Skipped& s : content.skipped)
      std::printf("  %s \"%s\": %s\n", s.when.c_str(),
                  TextFor(stdout, Utf8ToAnsi(FirstLine(s.summary))).c_str(), s.reason.c_str());
  }
  std::printf("%s%zu %s and %zu remind %s %s, %zu already there, %zu %s skipped.\n",
              dryRun ? "Dry run: " : "", added, Plural(added, "note", "notes"), flagged,
              Plural(flagged, "flag", "flags"), dryRun ? "would be added" : "added", present,
              content.skipped.size(), Plural(content.skipped.size(), "event", "events"));
  if (dryRun) std::printf("Nothing was written.\n");
  return 0;
}
