// The user's notes: the dated notes of one year and the annual notes, both
// kept at one current date, loaded from and saved to the personal directory.
#pragma once

#include "orrery/notes/notes_file.h"
#include "orrery/notes/notes_folder.h"
#include "orrery/notes/use_note.h"
#include "platform/datetime.h"
#include "platform/file.h"

#include <cstdint>
#include <string>
#include <vector>

// The notes folder until the user chooses one: the programs' own folder
// while they run from a build or a copy of their own and may write there;
// installed (or where they may not write), "lumen-almanac" in the user's
// data folder (dataHome, $XDG_DATA_HOME or ~/.local/share).
std::string DefaultPersonalDirectory(const std::string& programDir, bool installed,
                                     bool programDirWritable, const std::string& dataHome);
std::string DefaultPersonalDirectory();

class CNoteStore {
public:
  // Today; finds the personal directory and loads this year's and the annual file.
  CNoteStore();
  // Saves what is modified (see SaveChanges) and closes the files.
  virtual ~CNoteStore();
  CNoteStore(const CNoteStore&) = delete;
  CNoteStore& operator=(const CNoteStore&) = delete;

  // Moves to date. Into another year it saves modified dated notes first and
  // then loads the new year, returning whether that file loaded. When that
  // save fails nothing changes and the result is false (see SaveFailed):
  // unsaved notes are never replaced. An invalid date returns false.
  bool SetDate(const CDateTime& date);
  CDateTime GetDate() const { return m_date; }

  std::string GetDatedText() const { return m_dated.GetDayText(); }
  void SetDatedText(const std::string& text) { m_dated.SetDayText(text); }
  std::string GetAnnualText() const { return m_annual.GetDayText(); }
  void SetAnnualText(const std::string& text) { m_annual.SetDayText(text); }
  // The remind-in-advance flag: OR of both kinds when read, set in both.
  int GetRemind() const;
  void SetRemind(int value);

  // The flag of one kind alone, on the current day.
  int GetDatedRemind() const { return m_dated.GetDayValue(); }
  void SetDatedRemind(int value) { m_dated.SetDayValue(value); }
  int GetAnnualRemind() const { return m_annual.GetDayValue(); }
  void SetAnnualRemind(int value) { m_annual.SetDayValue(value); }

  // The dated notes of a year: the store's own (with its unsaved changes)
  // for its year, else read from that year's file (none when it cannot be
  // read; see TakeReadFailures).
  CUseNote GetYearNotes(int year) const;
  const CUseNote& GetAnnualNotes() const { return m_annual; }
  // The years that have a notes file in the notes folder, in order.
  std::vector<int> GetNoteYears() const;

  // "And Don't Forget..." and the flagged notes of the next five days, or "".
  // A day flagged in its year lists its dated and annual notes; a day
  // flagged in the annual notes alone lists its annual notes, in every year.
  // The store is back on its date afterwards.
  std::string GetReminders();

  // The days of a month (1..12) that have dated notes, annual notes or the
  // remind flag: bit d - 1 for day d. Another year than the store's is read
  // from its file aside; the store's date and year stay as they are.
  uint32_t GetMarkedDays(int year, int month) const;

  // "Schedule"/"Path", or DefaultPersonalDirectory() (then written there),
  // with a trailing separator. "" (no notes folder) when the per-user
  // profile exists but cannot be read.
  std::string GetPersonalDirectory();
  // Saves modified notes into the old directory, then loads both kinds from
  // path and records it. When a save fails, or path is empty, nothing
  // changes and the result is false.
  bool SetPersonalDirectory(const std::string& path);
  std::string GetDirectory() const { return m_directory; }
  // Writes "Schedule"/"Path" again when its last write failed; false while
  // it cannot be written.
  bool SavePath();
  // Makes path the notes folder while the current one cannot be written
  // (gone, read-only): the unsaved changes are saved there, over the notes
  // files it holds, and the current folder is left as it is. When path
  // holds no notes files, those of the current folder are copied there
  // first. False with error set when path is no folder or a copy fails
  // (nothing changes then), or when the changes could not be saved there
  // (the folder is path then, the changes still unsaved).
  bool AdoptDirectory(const std::string& path, std::string* error);

  // Saves each kind that is modified; false when a save failed (the notes
  // then stay in memory, still modified). The program calls it before exit
  // to tell the user.
  //
  // A save writes only the days this store changed (texts and remind flags,
  // of each kind) over the file as it is on disk now, keeping every other
  // day as another writer left it; a day whose text both changed is merged
  // line by line against the text as this store read it (MergeLines), so
  // that the lines each added are kept. The read, the merge and the rename happen under the notes
  // folder's lock. Afterwards the store holds the merged year. A file there
  // whose bytes do not read as notes (or that is no regular file) is moved
  // aside first (see TakeDamageReports) and the store's whole copy is
  // written. Nothing is written (see GetSaveError) over a file the user may
  // not read, through a symbolic link in the folder, or over another user's
  // file or lock in a folder others may write. Each save first removes the
  // temporary files that saves cut off by a crash left in the folder.
  bool SaveChanges();
  // Forgets the changes not saved yet, so that nothing more is written (not
  // at destruction either): for a caller that has reported a failed save.
  void DiscardChanges();
  // The latest save of either kind failed and has not succeeded since.
  bool SaveFailed() const { return m_yearSaveFailed || m_annualSaveFailed; }
  // Why the latest failed save failed, naming the file or folder and the
  // cause ("cannot write '…': No space left on device"); "" after a save
  // that succeeded.
  const std::string& GetSaveError() const { return m_saveError; }
  // The files of the kinds whose changes are not saved yet.
  std::vector<std::string> GetUnsavedFiles() const;

  bool LoadYearFile();
  bool LoadAnnualFile();
  bool SaveYearFile();
  bool SaveAnnualFile();

  // A notes file that existed but could not be read, moved aside before a
  // save wrote in its place.
  struct Damage {
    std::string file;    // the notes file's path
    std::string keptAs;  // where its bytes are now
  };
  // The files moved aside since the last call; each is reported once.
  std::vector<Damage> TakeDamageReports();
  // A notes file that is there but could not be read when the store loaded
  // it: something else than a file (a folder, a pipe), a file the user may
  // not read, or a read the system refused. Its notes read as none. (A file
  // that reads but holds no notes is told at the save, see Damage.)
  struct ReadFailure {
    std::string file;    // the notes file's path
    std::string reason;  // "it is a folder", "Permission denied", ...
    // A file whose bytes do not read as notes: RecoverFile may get some back.
    bool damaged = false;
  };
  // The files that failed to read since the last call. Each file is told
  // once while the store lives, however often it is read.
  std::vector<ReadFailure> TakeReadFailures();

  // What RecoverFile did.
  struct Recovery {
    int months = 0;      // the months recovered, 0..12
    std::string keptAs;  // where the damaged file's bytes are now
    std::string error;   // why nothing was done
  };
  // Recovers the months of a damaged notes file of this folder that still
  // read whole (SalvageNotesFile): the file is kept aside (KeepAside) and a
  // new one holds those months. For the store's own year or the annual
  // file, the store's unsaved changes stay over them and the store shows
  // them at once. False, with result->error set, when nothing was done
  // (not even January reads whole, or the file reads again).
  bool RecoverFile(const std::string& path, Recovery* result);

  // Re-reads each kind whose file changed on disk since it was last read or
  // saved, keeping this store's unsaved changes over what is there now.
  // True when what the store holds changed.
  bool Refresh();
  // Whether dir holds notes files (a year file or the annual file).
  static bool HasNotesFiles(const std::string& dir);
  // SetPersonalDirectory, moving the notes files of the current folder into
  // path first. None is overwritten: when path holds one of the same name,
  // or a move fails, nothing changes, error says why and the result is false.
  bool MovePersonalDirectory(const std::string& path, std::string* error);
  // Without a readable profile there is no notes folder and nothing is saved.
  bool HasDirectory() const { return !m_directory.empty(); }

  // "Year%.4d.scd" of year; "" for a year below 1.
  static std::string YearFileName(int year);
  static std::string AnnualFileName();

private:
  // A notes file as this store last read or saved it.
  struct Seen {
    FileIdentity identity;
    bool readable = true;  // its content is what the store read or wrote
  };
  bool LoadKind(const std::string& path, CFile& handle, CUseNote& notes, Seen& seen);
  bool SaveKind(const std::string& path, CFile& handle, CUseNote& notes, Seen& seen);
  bool RefreshKind(const std::string& path, CFile& handle, CUseNote& notes, Seen& seen);
  static bool IsYearFileName(const std::string& name);
  // The names of the notes files in dir (year files and the annual file);
  // false when dir cannot be listed.
  static bool ListNotesFiles(const std::string& dir, std::vector<std::string>* files);

  std::string YearPath(int year) const;
  // Reads a year's dated notes into notes without touching the store's own;
  // an unreadable file gives no notes.
  void ReadYearAside(int year, CUseNote& notes) const;
  std::string AnnualPath() const;

  CDateTime m_date;
  CFile m_yearFile;
  CUseNote m_dated;
  CFile m_annualFile;
  CUseNote m_annual;
  std::string m_directory;
  Seen m_yearSeen;
  Seen m_annualSeen;
  std::vector<Damage> m_damage;
  // Noted by const readers of other years too.
  mutable std::vector<ReadFailure> m_readFailures;
  mutable std::vector<std::string> m_toldFailures;
  void NoteReadResult(const std::string& path, NotesRead result) const;
  bool m_yearSaveFailed = false;
  bool m_annualSaveFailed = false;
  std::string m_pathToSave;  // "Schedule"/"Path" when its write failed
  std::string m_saveError;
};
