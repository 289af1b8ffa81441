/*
 * Keeps the store's two kinds of notes, the dated notes of the current year and the annual notes,
 * in step with their files in the notes folder. Loading goes through LoadKind, saving through
 * SaveKind and re-reading through RefreshKind; each is given one kind's path, file handle, notes
 * and Seen record, so both kinds share one code path. Seen holds the identity of the file as last
 * read or written, and SaveKind and RefreshKind compare it with the file on disk to decide whether
 * another writer's content must be merged in. Read failures and files moved aside are queued and
 * handed out by TakeReadFailures and TakeDamageReports. SetDate and SetPersonalDirectory save
 * modified notes before loading other files, and change nothing when that save fails.
 */
#include "orrery/notes/note_store.h"

#include "orrery/notes/notes_file.h"
#include "orrery/res/resource.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/winapp.h"
#include "platform/xdg.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSection = "Schedule";
constexpr const char* kPathEntry = "Path";

// A string resource, or fallback when it loads as empty, so the file names still work without the
// resource.
std::string Resource(unsigned id, const char* fallback) {
  std::string text = LoadString(id);
  return text.empty() ? fallback : text;
}

// Appends kPathSeparator unless dir already ends in one; an empty dir stays empty, which
// HasDirectory reads as no folder.
std::string WithSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != kPathSeparator) dir += kPathSeparator;
  return dir;
}

// The names in dir, "" entries left out; false when it cannot be listed.
bool ListDirectory(const std::string& dir, std::vector<std::string>* names) {
  // Names are appended to *names without clearing it; only "." and ".." are skipped.
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(d);
  return true;
}

// Why what path names cannot be read as a file, or "" when it can be opened
// for reading (a pipe is never waited on).
std::string UnreadableReason(const std::string& path) {
  // lstat rather than stat, so a symbolic link is reported as itself and not judged by its target;
  // the kinds are checked from the most specific down to "not a regular file".
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link, which is never followed";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISFIFO(st.st_mode)) return "it is a pipe";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // O_NONBLOCK keeps the open from waiting, O_NOFOLLOW fails on a link; the descriptor is closed
  // at once, since only whether the open succeeds matters.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

// stat follows links, so a link to a folder counts as a folder; an empty path is rejected before
// the call.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares device and inode, so two spellings of one folder (with or without a trailing separator,
// or through a link) are the same; false when either cannot be stat'ed.
bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

// m_date is set before the kinds get their date, and m_directory before the loads, because
// YearPath and AnnualPath build on both.
CNoteStore::CNoteStore() : m_date(CDateTime::GetCurrentTime()) {
  m_dated.SetDate(m_date);
  m_annual.SetDate(m_date);
  m_directory = GetPersonalDirectory();
  LoadYearFile();
  LoadAnnualFile();
}

// The result of this final save is not reported; a caller that must know calls SaveChanges first,
// or DiscardChanges so that nothing is written.
CNoteStore::~CNoteStore() { SaveChanges(); }

// Example: the fallback format with year 2024 gives "Year2024.scd"; %.4d only sets a minimum, so
// year 12345 keeps all five digits. snprintf truncates anything longer than the 64-byte buffer.
std::string CNoteStore::YearFileName(int year) {
  if (year < 1) return {};
  const std::string format = Resource(IDS_YEAR_FILE_FORMAT, "Year%.4d.scd");
  char name[64];
  std::snprintf(name, sizeof name, format.c_str(), year);
  return name;
}

std::string CNoteStore::AnnualFileName() { return Resource(IDS_ANNUAL_FILE, "Annual.scd"); }

bool CNoteStore::IsYearFileName(const std::string& name) {
  // The year's digits sit where the sample year's do.
  const std::string sample = YearFileName(1);
  // The digits' place is found by formatting year 1 and locating "0001"; when the resource's
  // format does not yield that, no name counts as a year file.
  const size_t at = sample.find("0001");
  if (at == std::string::npos) return false;
  const std::string prefix = sample.substr(0, at), suffix = sample.substr(at + 4);
  // The name must be longer than prefix plus suffix, so at least one character sits between them.
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // At most nine digits keeps atoi within int.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // Formatting the parsed year again rejects names the format would not produce: "Year24.scd"
  // parses as 24, but 24 formats as "Year0024.scd"; "Year0000.scd" gives year 0, whose name is "".
  return YearFileName(std::atoi(digits.c_str())) == name;
}

std::string CNoteStore::YearPath(int year) const {
  const std::string name = YearFileName(year);
  // "" when the year has no name or there is no folder; callers take "" as nothing to load or
  // save.
  return name.empty() || !HasDirectory() ? std::string() : m_directory + name;
}

std::string CNoteStore::AnnualPath() const {
  return HasDirectory() ? m_directory + AnnualFileName() : std::string();
}

bool CNoteStore::LoadKind(const std::string& path, CFile& handle, CUseNote& notes, Seen& seen) {
  // An empty path means no file: the handle is closed, the notes emptied and Seen reset, so a
  // later save or refresh starts from nothing.
  if (path.empty()) {
    handle.Close();
    notes.ClearAll();
    seen = Seen{};
    return false;
  }
  // Briefly, so that no save is half done while the file is read.
  NotesLock lock(m_directory, NotesLock::shared);
  const NotesRead result = ReadNotesFile(handle, path, notes, &seen.identity);
  // A missing file counts as readable, since there is no content the store failed to see; SaveKind
  // then re-reads only if the file's identity has changed.
  seen.readable = result == NotesRead::read || result == NotesRead::missing;
  NoteReadResult(path, result);
  // Only a file that read returns true; a missing file is no failure but still returns false.
  return result == NotesRead::read;
}

void CNoteStore::NoteReadResult(const std::string& path, NotesRead result) const {
  // Only failed, damaged and denied reads are queued.
  if (result != NotesRead::failed && result != NotesRead::damaged && result != NotesRead::denied)
    return;
  // Each path is queued once for the life of the store, even after TakeReadFailures has emptied
  // the queue.
  if (std::find(m_toldFailures.begin(), m_toldFailures.end(), path) != m_toldFailures.end()) return;
  // With no '/' find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken as
  // the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string refusal =
      NotesFolder(path.substr(0, path.size() - name.size())).RefusalReason(name);
  // The folder's refusal comes first, then the file-kind reason; only when both are empty is the
  // reason taken from the read result.
  ReadFailure failure{path, refusal.empty() ? UnreadableReason(path) : refusal};
  if (failure.reason.empty()) {
    // damaged is set only when no refusal or file-kind reason was found, so a folder or pipe is
    // never offered for recovery.
    failure.damaged = result == NotesRead::damaged;
    failure.reason = failure.damaged               ? "its content is damaged"
                     : result == NotesRead::denied ? std::strerror(EACCES)
                                                   : "the system refused the read";
  }
  m_toldFailures.push_back(path);
  m_readFailures.push_back(failure);
}

std::vector<CNoteStore::ReadFailure> CNoteStore::TakeReadFailures() {
  std::vector<ReadFailure> failures;
  // Swapping hands over the queue and leaves it empty; m_toldFailures keeps the paths so they are
  // not told again.
  failures.swap(m_readFailures);
  return failures;
}

bool CNoteStore::LoadYearFile() {
  return LoadKind(YearPath(m_date.GetYear()), m_yearFile, m_dated, m_yearSeen);
}

bool CNoteStore::LoadAnnualFile() {
  return LoadKind(AnnualPath(), m_annualFile, m_annual, m_annualSeen);
}

bool CNoteStore::SaveKind(const std::string& path, CFile& handle, CUseNote& notes, Seen& seen) {
  // fail records the reason and marks the notes unsaved, so IsModified stays true and a later
  // SaveChanges tries again.
  auto fail = [&](const std::string& why) {
    m_saveError = why;
    notes.MarkUnsaved();
    return false;
  };
  if (path.empty()) return fail("there is no notes folder");
  const NotesFolder folder(m_directory);
  if (!folder.IsOpen()) return fail(folder.Problem());
  // Refused before the lock is made, and again under it (SaveNotesFileIn).
  const std::string name = path.substr(m_directory.size());
  const std::string refusal = folder.Refusal(name);
  if (!refusal.empty()) return fail(refusal);
  NotesLock lock(folder, NotesLock::exclusive);
  if (!lock.Refusal().empty()) return fail(lock.Refusal());
  // What saves cut off by a crash left behind (see RemoveStaleTemporaries
  // for why no live writer's file is taken).
  RemoveStaleTemporaries(folder.Descriptor(), [](const std::string& prefix) {
    // The filter is given a temporary's prefix, a target name plus '.', and accepts only those of
    // notes files, so other programs' temporaries stay.
    const std::string file = prefix.substr(0, prefix.size() - 1);
    return prefix.back() == '.' && (file == AnnualFileName() || IsYearFileName(file));
  });
  // The merge works on a copy; notes is replaced only after the write succeeds, so a failed save
  // leaves the store's copy as it was.
  CUseNote merged = notes;
  // A file that is still the one read or written last holds what the store
  // has without its changes; otherwise it is read as it is now.
  if (IdentityOf(path) != seen.identity || !seen.readable) {
    CFile reader;
    CUseNote disk;
    int err = 0;
    switch (ReadNotesFileIn(reader, folder, name, disk, nullptr, &err)) {
      case NotesRead::read:
      case NotesRead::missing:
        // MergeUnder lays the store's changes over what the file holds now.
        merged.MergeUnder(disk);
        break;
      case NotesRead::damaged: {
        // Its bytes are kept before anything is written; the store's whole
        // copy is then the best there is.
        reader.Close();
        // KeepAsideIn returns where the bytes went, or "" with errno set when they could not be
        // moved.
        const std::string kept = KeepAsideIn(folder, name);
        if (kept.empty())
          return fail("cannot move the unreadable '" + path + "' aside: " + std::strerror(errno));
        m_damage.push_back({path, kept});
        // Seen now describes the path with the damaged file gone from it, so the store's whole
        // copy is what gets written.
        seen.identity = IdentityOf(path);
        seen.readable = true;
        break;
      }
      case NotesRead::denied:
        // Not damage: the file is someone's notes, and stays as it is.
        return fail("cannot read '" + path + "': " + std::strerror(err ? err : EACCES) +
                    "; it is left as it is");
      case NotesRead::failed: {
        const std::string reason = folder.RefusalReason(name);
        return fail("cannot read '" + path +
                    "': " + (reason.empty() ? UnreadableReason(path) : reason));
      }
    }
  }
  std::string error;
  // On failure error names the cause, and fail keeps the notes unsaved.
  if (!SaveNotesFileIn(folder, name, merged, &error)) return fail(error);
  // MarkStored clears the modified state, so assigning merged leaves nothing unsaved.
  merged.MarkStored();
  notes = merged;
  // The identity of the file just written: the next Refresh or save treats it as unchanged unless
  // another writer replaces it.
  seen.identity = IdentityOf(path);
  seen.readable = true;
  m_saveError.clear();
  // A closed handle stays closed; an open one is moved onto the file now at the name.
  if (handle.IsOpen())  // hold the new file
    handle.OpenIn(folder.Descriptor(), folder.Path(), name, CFile::modeRead | CFile::shareDenyNone);
  return true;
}

bool CNoteStore::SaveYearFile() {
  // The flag follows the latest save of this kind, so a success clears what SaveFailed reports.
  m_yearSaveFailed = !SaveKind(YearPath(m_date.GetYear()), m_yearFile, m_dated, m_yearSeen);
  return !m_yearSaveFailed;
}

bool CNoteStore::SaveAnnualFile() {
  m_annualSaveFailed = !SaveKind(AnnualPath(), m_annualFile, m_annual, m_annualSeen);
  return !m_annualSaveFailed;
}

bool CNoteStore::SaveChanges() {
  bool ok = true;
  // ok sits on the right of &&, so the second save still runs after the first fails.
  if (m_dated.IsModified()) ok = SaveYearFile() && ok;
  if (m_annual.IsModified()) ok = SaveAnnualFile() && ok;
  return ok;
}

std::vector<std::string> CNoteStore::GetUnsavedFiles() const {
  std::vector<std::string> files;
  // With no notes folder these paths are "".
  if (m_dated.IsModified()) files.push_back(YearPath(m_date.GetYear()));
  if (m_annual.IsModified()) files.push_back(AnnualPath());
  return files;
}

void CNoteStore::DiscardChanges() {
  m_dated.DiscardChanges();
  m_annual.DiscardChanges();
}

bool CNoteStore::SetDate(const CDateTime& date) {
  if (!date.IsValid()) return false;
  // Within one year only the day moves; nothing is read or written.
  if (date.GetYear() == m_date.GetYear()) {
    m_dated.SetDate(date);
    m_annual.SetDate(date);
    m_date = date;
    return true;
  }
  // A failed save returns before the date changes, so the unsaved year stays loaded and current.
  if (m_dated.IsModified() && !SaveYearFile()) return false;
  m_dated.SetDate(date);
  m_annual.SetDate(date);
  m_date = date;
  // The date has moved even when this load fails; the result tells only whether the new year's
  // file read.
  return LoadYearFile();
}

// The day counts as flagged when either kind's flag is set.
int CNoteStore::GetRemind() const { return m_dated.GetDayValue() | m_annual.GetDayValue(); }

void CNoteStore::SetRemind(int value) {
  m_dated.SetDayValue(value);
  m_annual.SetDayValue(value);
}

std::string CNoteStore::GetReminders() {
  const CDateTime start = m_date;
  // The dated notes of a year the store could not move into (its own
  // unsaved notes are kept), read aside from that year's file.
  CUseNote aside;
  int asideYear = 0;
  std::string result;
  // The store is stepped through the next five days with SetDate and put back on start at the end.
  for (int i = 1; i <= 5; ++i) {
    const CDateTime d = start.AddDays(i);
    if (!d.IsValid()) break;
    SetDate(d);
    const CUseNote* dated = &m_dated;
    // SetDate left m_date as it was, which happens when leaving a year whose modified notes will
    // not save; that year's dated notes are read aside once per year, and the annual notes are
    // moved to d by hand.
    if (m_date != d) {
      if (asideYear != d.GetYear()) {
        asideYear = d.GetYear();
        ReadYearAside(asideYear, aside);
      }
      aside.SetDate(d);
      m_annual.SetDate(d);
      dated = &aside;
    }
    const bool datedFlag = dated->GetDayValue() != 0;
    // A day is listed when either kind is flagged; dated text shows only with the dated flag,
    // annual text whenever the day is listed.
    if (!datedFlag && m_annual.GetDayValue() == 0) continue;
    std::string a = datedFlag ? dated->GetDayText() : std::string();
    const std::string b = m_annual.GetDayText();
    if (!a.empty() && !b.empty()) a += "\r\n";
    const std::string entry = a + b;
    // Example: dated "Dentist" and annual "Birthday" add "\r\n(Mon) - Dentist\r\nBirthday"; a
    // flagged day with no text adds nothing.
    if (!entry.empty()) result += "\r\n" + d.Format("(%a) - ") + entry;
  }
  // This may reload start's year, after the loop stepped into the next one.
  SetDate(start);
  if (!result.empty()) result = "And Don't Forget..." + result;
  return result;
}

void CNoteStore::ReadYearAside(int year, CUseNote& notes) const {
  CFile handle;
  const std::string path = YearPath(year);
  if (path.empty()) {
    notes.ClearAll();
    return;
  }
  // The store's own Seen and handle are left alone; failures are queued once through
  // NoteReadResult.
  NotesLock lock(m_directory, NotesLock::shared);
  NoteReadResult(path, ReadNotesFile(handle, path, notes));
}

CUseNote CNoteStore::GetYearNotes(int year) const {
  // The store's own year comes from memory, with its unsaved changes; any other year is read from
  // disk.
  if (year == m_date.GetYear()) return m_dated;
  CUseNote notes;
  ReadYearAside(year, notes);
  return notes;
}

std::vector<int> CNoteStore::GetNoteYears() const {
  std::vector<std::string> names;
  std::vector<int> years;
  if (!HasDirectory() || !ListDirectory(m_directory, &names)) return years;
  const std::string sample = YearFileName(1);
  const size_t at = sample.find("0001");
  for (const std::string& name : names)
    if (IsYearFileName(name)) years.push_back(std::atoi(name.c_str() + at));
  std::sort(years.begin(), years.end());
  return years;
}

uint32_t CNoteStore::GetMarkedDays(int year, int month) const {
  const int count = DaysInMonth(year, month);
  // count is 0 for a month outside 1..12; a year below 1 has no file name to read.
  if (count == 0 || year < 1) return 0;
  CUseNote aside;
  const CUseNote* dated = &m_dated;
  if (year != m_date.GetYear()) {
    ReadYearAside(year, aside);
    dated = &aside;
  }
  // The month records are indexed from 0.
  const CMonth& d = dated->GetMonthRecord(month - 1);
  const CMonth& a = m_annual.GetMonthRecord(month - 1);
  uint32_t days = 0;
  for (int day = 1; day <= count; ++day) {
    if (!d.GetDayText(day).empty() || !a.GetDayText(day).empty() || d.GetDayValue(day) != 0 ||
        a.GetDayValue(day) != 0)
      days |= 1u << (day - 1);
  }
  return days;
}

std::string DefaultPersonalDirectory(const std::string& programDir, bool installed,
                                     bool programDirWritable, const std::string& dataHome) {
  // A build or own copy whose program folder may be written keeps its notes there; otherwise
  // dataHome "~/.local/share" gives "~/.local/share/lumen-almanac/".
  if (!installed && programDirWritable) return programDir;
  return WithSeparator(dataHome) + "lumen-almanac/";
}

std::string DefaultPersonalDirectory() {
  const std::string programDir = PathDirectory(GetModuleFileName());
  const bool installed = !InstalledDataDirectory().empty();
  std::string dir = DefaultPersonalDirectory(programDir, installed,
                                             access(programDir.c_str(), W_OK) == 0, XdgDataHome());
  // Only the data-home folder is created; the program folder exists already.
  if (dir != programDir) MakeDirectories(dir);
  return dir;
}

std::string CNoteStore::GetPersonalDirectory() {
  CWinApp* app = AfxGetApp();
  // No app or an empty entry both lead to the default, which is written back so later runs find
  // the same folder.
  std::string dir = app ? app->GetProfileString(kSection, kPathEntry, "") : std::string();
  if (dir.empty()) {
    // A profile that exists but cannot be read may well name another
    // folder: none is taken rather than one the user did not choose.
    if (!RegHiveFailure(HKEY_CURRENT_USER).empty()) return {};
    dir = DefaultPersonalDirectory();
    if (app) app->WriteProfileString(kSection, kPathEntry, dir);
  }
  return WithSeparator(dir);
}

bool CNoteStore::SetPersonalDirectory(const std::string& path) {
  if (path.empty()) return false;
  // Both saves into the old folder must succeed before anything changes.
  if (m_dated.IsModified() && !SaveYearFile()) return false;
  if (m_annual.IsModified() && !SaveAnnualFile()) return false;
  m_directory = WithSeparator(path);
  // The load results are not checked: a missing or unreadable file gives empty notes, and a read
  // failure is queued.
  LoadYearFile();
  LoadAnnualFile();
  // Kept in m_pathToSave so that a failed profile write is retried by SavePath.
  m_pathToSave = path;
  SavePath();
  return true;
}

bool CNoteStore::SavePath() {
  // Nothing pending is success; the pending path is cleared only once the write succeeds.
  if (m_pathToSave.empty()) return true;
  CWinApp* app = AfxGetApp();
  if (!app || !app->WriteProfileString(kSection, kPathEntry, m_pathToSave)) return false;
  m_pathToSave.clear();
  return true;
}

bool CNoteStore::AdoptDirectory(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (error) error->clear();
  if (!IsFolder(path)) return fail("'" + path + "' is not a folder");
  const std::string to = WithSeparator(path);
  // Copies only into another folder that holds no notes files, so notes already there are never
  // overwritten.
  if (HasDirectory() && !SameDirectory(m_directory, path) && !HasNotesFiles(path)) {
    // The notes that are saved already come along; the old folder keeps its
    // files (it may not be written).
    std::vector<std::string> names, copied;
    ListNotesFiles(m_directory, &names);
    for (const std::string& name : names) {
      const int err = CopyNewFile(m_directory + name, to + name);
      if (err != 0) {
        // A failed copy removes the copies made so far, leaving path as it was.
        for (const std::string& done : copied) std::remove((to + done).c_str());
        return fail("cannot copy '" + m_directory + name + "' into '" + to +
                    "': " + std::strerror(err));
      }
      copied.push_back(name);
    }
    // Syncs the new folder so the copied names are on disk.
    SyncDirectoryOf(to + ".");
  }
  m_directory = to;
  // Whatever the new folder holds is read under the changes as they are saved.
  FileIdentity unknown;
  // An unknown identity matches no file, so each save reads and merges what the new folder holds
  // instead of trusting Seen.
  unknown.unknown = true;
  m_yearSeen.identity = unknown;
  m_annualSeen.identity = unknown;
  bool saved = true;
  // A kind with no changes is simply loaded from the new folder.
  if (m_dated.IsModified())
    saved = SaveYearFile();
  else
    LoadYearFile();
  if (m_annual.IsModified())
    saved = SaveAnnualFile() && saved;
  else
    LoadAnnualFile();
  // The folder and the profile stay on path even when a save failed.
  m_pathToSave = path;
  SavePath();
  return saved || fail("the notes could not be saved in '" + to + "'");
}

bool CNoteStore::RecoverFile(const std::string& path, Recovery* result) {
  Recovery r;
  auto done = [&](bool ok) {
    if (result) *result = r;
    return ok;
  };
  CUseNote salvaged;
  {
    NotesLock lock(m_directory, NotesLock::shared);
    // The lock is shared and held only for the salvage; months is the count read, 0 when none and
    // below 0 when r.error holds the cause.
    r.months = SalvageNotesFile(path, salvaged, &r.error);
  }
  if (r.months <= 0) {
    if (r.months == 0) r.error = "not even its first month can be read; it is left as it is";
    r.months = 0;
    return done(false);
  }
  // The store's own files go through SaveKind, which keeps the store's changes on top.
  const bool year = !path.empty() && path == YearPath(m_date.GetYear());
  if (year || (!path.empty() && path == AnnualPath())) {
    // The save keeps the damaged file aside and writes the store's copy,
    // which now holds the recovered months under its own changes.
    CUseNote& notes = year ? m_dated : m_annual;
    Seen& seen = year ? m_yearSeen : m_annualSeen;
    notes.MergeUnder(salvaged);
    notes.MarkUnsaved();
    // readable false makes SaveKind re-read the file, find it damaged and move it aside before
    // writing.
    seen.readable = false;
    const size_t reports = m_damage.size();
    const bool saved = year ? SaveYearFile() : SaveAnnualFile();
    // The damage entry SaveKind added goes into r.keptAs instead of TakeDamageReports, since the
    // caller learns of it here.
    if (m_damage.size() > reports) {
      r.keptAs = m_damage.back().keptAs;
      m_damage.pop_back();
    }
    if (!saved) r.error = "the recovered notes could not be saved in '" + m_directory + "'";
    return done(saved);
  }
  // Any other file is rewritten here under an exclusive lock, once a fresh read shows it is still
  // damaged.
  NotesLock lock(m_directory, NotesLock::exclusive);
  {
    CFile reader;
    CUseNote disk;
    if (ReadNotesFile(reader, path, disk) != NotesRead::damaged) {
      r.error = "it can be read whole again";
      return done(false);
    }
  }
  // KeepAside returns "" with errno set when the move fails.
  r.keptAs = KeepAside(path);
  if (r.keptAs.empty()) {
    r.error = std::string("it cannot be moved aside: ") + std::strerror(errno);
    return done(false);
  }
  if (!WriteNewNotesFile(path, salvaged, &r.error)) {
    // When the new file cannot be written, the kept bytes are moved back to path.
    MoveNoReplace(r.keptAs, path);
    r.keptAs.clear();
    return done(false);
  }
  return done(true);
}

std::vector<CNoteStore::Damage> CNoteStore::TakeDamageReports() {
  std::vector<Damage> reports;
  reports.swap(m_damage);
  return reports;
}

bool CNoteStore::RefreshKind(const std::string& path, CFile& handle, CUseNote& notes, Seen& seen) {
  // Nothing happens while the file still has the identity last read or saved.
  if (path.empty() || IdentityOf(path) == seen.identity) return false;
  NotesLock lock(m_directory, NotesLock::shared);
  CFile reader;
  CUseNote disk;
  FileIdentity identity;
  switch (ReadNotesFile(reader, path, disk, &identity)) {
    case NotesRead::read:
    case NotesRead::missing: {
      // A copy from before the merge lets the result tell whether any day changed.
      const CUseNote before = notes;
      notes.MergeUnder(disk);
      seen.identity = identity;
      seen.readable = true;
      // The handle follows the read: reopened on the file when one was read, closed otherwise.
      if (reader.IsOpen())
        handle.Open(path, CFile::modeRead | CFile::shareDenyNone);
      else
        handle.Close();
      return !notes.SameDays(before);
    }
    case NotesRead::damaged:
      // The store's copy is all that is left of what the file held: the
      // next save writes it whole (keeping the damaged file aside).
      NoteReadResult(path, NotesRead::damaged);
      // Empty notes have nothing to write, so they are not marked.
      if (!notes.IsEmpty()) notes.MarkUnsaved();
      seen.identity = identity;
      // readable false makes the next save re-read the file and move it aside.
      seen.readable = false;
      return false;
    case NotesRead::denied:
    // Seen stays as it was, so the next Refresh tries again.
    case NotesRead::failed:
      break;
  }
  return false;
}

bool CNoteStore::Refresh() {
  // Both calls run before the OR, so each kind is refreshed.
  const bool dated = RefreshKind(YearPath(m_date.GetYear()), m_yearFile, m_dated, m_yearSeen);
  const bool annual = RefreshKind(AnnualPath(), m_annualFile, m_annual, m_annualSeen);
  return dated || annual;
}

bool CNoteStore::ListNotesFiles(const std::string& dir, std::vector<std::string>* files) {
  std::vector<std::string> names;
  // Names are appended to *files; false only for an empty dir or one that cannot be listed.
  if (dir.empty() || !ListDirectory(dir, &names)) return false;
  const std::string annual = AnnualFileName();
  for (const std::string& name : names)
    if (name == annual || IsYearFileName(name)) files->push_back(name);
  return true;
}

bool CNoteStore::HasNotesFiles(const std::string& dir) {
  std::vector<std::string> files;
  return ListNotesFiles(dir, &files) && !files.empty();
}

bool CNoteStore::MovePersonalDirectory(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (error) error->clear();
  if (path.empty()) return fail("no folder was given");
  if (!HasDirectory()) return fail("there is no notes folder to move from");
  if (!IsFolder(path)) return fail("'" + path + "' is not a folder");
  // The same folder needs no move, only setting it again.
  if (SameDirectory(m_directory, path))
    return SetPersonalDirectory(path) || fail("the notes could not be saved");
  // Saving first means the files that move hold every change.
  if (!SaveChanges()) return fail("the notes could not be saved in '" + m_directory + "'");

  const std::string to = WithSeparator(path);
  {
    // No save into the old folder while its files leave it.
    NotesLock lock(m_directory, NotesLock::exclusive);
    std::vector<std::string> files;
    if (!ListNotesFiles(m_directory, &files)) return fail("cannot list '" + m_directory + "'");
    for (const std::string& name : files) {
      struct stat taken {};
      // lstat sees any entry, links included, so no existing name is taken over.
      if (lstat((to + name).c_str(), &taken) == 0)
        return fail("'" + to + "' already holds a file named '" + name + "'");
    }

    // Renamed where both folders are on one file system; copied otherwise,
    // the originals removed only once every copy is complete.
    std::vector<std::string> renamed, copied;
    std::string why;
    for (const std::string& name : files) {
      const std::string from = m_directory + name, dest = to + name;
      // MoveNoReplace returns 0 or an errno value; EXDEV (another file system) falls back to
      // copying.
      int err = MoveNoReplace(from, dest);
      if (err == 0) {
        renamed.push_back(name);
        continue;
      }
      if (err == EXDEV) err = CopyNewFile(from, dest);
      if (err == 0) {
        copied.push_back(name);
        continue;
      }
      why = err == EEXIST ? "'" + to + "' already holds a file named '" + name + "'"
                          : "cannot move '" + from + "' into '" + to + "': " + std::strerror(err);
      break;
    }
    if (!why.empty()) {
      // Renames are undone in reverse order and copies deleted; originals of copied files have not
      // been removed yet.
      for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
        MoveNoReplace(to + *it, m_directory + *it);
      for (const std::string& name : copied) std::remove((to + name).c_str());
      SyncDirectoryOf(m_directory + ".");
      return fail(why);
    }
    // Originals of copied files are removed only after every file reached path.
    for (const std::string& name : copied) std::remove((m_directory + name).c_str());
    SyncDirectoryOf(m_directory + ".");
    SyncDirectoryOf(to + ".");
  }
  // The files are in path now, so SetPersonalDirectory loads them from there.
  return SetPersonalDirectory(path) || fail("the notes could not be saved");
}
