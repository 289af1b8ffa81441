// The notes folder on disk: which file a name holds now, the lock that
// orders the writers of one folder, and moves that never replace a file.
#pragma once

#include <cstdint>
#include <string>

// Which file a path names: device, inode, size and modification time to the
// nanosecond. Two missing files are the same; a path that cannot be looked
// at for another reason than its absence counts as an unknown file.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;
  bool unknown = false;

  bool operator==(const FileIdentity& other) const;
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of what path names now; a symbolic link is not followed.
FileIdentity IdentityOf(const std::string& path);

// A notes folder held open: its files are opened, made, renamed and removed
// relative to it, and never through a symbolic link planted there. In a
// shared folder, another user's file is neither read nor written as notes.
class NotesFolder {
public:
  // dir ends in a separator ("" for none).
  explicit NotesFolder(const std::string& dir);
  ~NotesFolder();
  NotesFolder(const NotesFolder&) = delete;
  NotesFolder& operator=(const NotesFolder&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  const std::string& Path() const { return m_path; }
  // Why the folder could not be opened (the system's error number).
  int Error() const { return m_error; }
  // What is wrong with the folder, for a message: missing, no folder, ...
  std::string Problem() const;
  // Others may add or replace entries in it: writable by its group or by
  // everyone, sticky (as /tmp), or another user's that this user may write.
  bool IsShared() const { return m_shared; }
  // Why the entry name may not be read or written as the user's notes, or ""
  // when it may (missing, or the user's own): it is a symbolic link, or in
  // a shared folder a file of another user.
  std::string Refusal(const std::string& name) const;
  // The same, for a read that shows no notes ("it is a symbolic link, ...").
  std::string RefusalReason(const std::string& name) const;
  // Whether a file of owner may be read and written as the user's notes
  // here: the user's own, or any outside a shared folder.
  bool IsOwn(unsigned owner) const;

private:
  int m_fd = -1;
  int m_error = 0;
  bool m_shared = false;
  std::string m_path;
};

// The lock of one notes folder: the file ".notes.lock" in it, locked whole
// with an open-file-description lock, so that two processes and two opens
// in one process exclude each other. Exclusive locks create the file (0600)
// and wait for every other holder; shared ones never create it and wait
// only for an exclusive holder. Where the file cannot be opened (a folder
// without write access, a missing folder) nothing is locked and the work
// goes on as it can. A lock file that is a symbolic link, or another user's
// in a shared folder, is never opened: an exclusive lock is then refused
// (Refusal), a shared one goes on without it.
class NotesLock {
public:
  enum Kind { shared, exclusive };
  NotesLock(const std::string& directory, Kind kind);
  NotesLock(const NotesFolder& folder, Kind kind);
  ~NotesLock();
  NotesLock(const NotesLock&) = delete;
  NotesLock& operator=(const NotesLock&) = delete;
  bool IsHeld() const { return m_held; }
  // Why an exclusive lock must not be taken here, or "".
  const std::string& Refusal() const { return m_refusal; }

  static constexpr const char* kFileName = ".notes.lock";

private:
  void Take(const NotesFolder& folder, Kind kind);
  int m_fd = -1;
  bool m_held = false;
  std::string m_refusal;
};

// Renames from to to unless to exists (atomically: the kernel's no-replace
// rename, or a hard link and unlink where the file system lacks it). 0 or
// the error number: EEXIST when to is taken, EXDEV across file systems.
int MoveNoReplace(const std::string& from, const std::string& to);

// MoveNoReplace of two entries of the folder dirFd.
int MoveNoReplaceIn(int dirFd, const std::string& from, const std::string& to);

// Moves path aside as "<path>.damaged-YYYYMMDD-HHMMSS" (local time now),
// with "-2", "-3"... when that name is taken. The new path, or "" when the
// move failed (path then stays as it was, errno says why).
std::string KeepAside(const std::string& path);
// KeepAside of the entry name of folder.
std::string KeepAsideIn(const NotesFolder& folder, const std::string& name);

// Copies the regular file from into to, which must not exist, and forces it
// to disk; neither is followed as a link, and a file not the user's own
// gives a private copy (0600). 0 or the error number; a failed copy leaves no file at to.
int CopyNewFile(const std::string& from, const std::string& to);

// Forces the directory entries of the folder holding file to disk.
void SyncDirectoryOf(const std::string& file);
