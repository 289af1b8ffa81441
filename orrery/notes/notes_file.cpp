#include "orrery/notes/notes_file.h"

#include "platform/archive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteNotes(CFile& file, CUseNote& notes) {
  CArchive ar(&file, CArchive::store);
  notes.Serialize(ar);
  ar.Close();
}

// Notes are private: a new notes file may be read and written by its owner
// only (less what the umask takes away).
constexpr unsigned kNotesFileMode = 0600;

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Cause(int err) { return std::strerror(err ? err : EIO); }

// Writes notes into a new temporary file beside name, made with an
// unguessable name and never through a link, with mode; its name in the
// folder, or "" with error set (then *made says whether the file could be
// made at all). file stays open, so that its lock keeps it from being
// taken for a dead writer's until it is renamed.
std::string WriteTemporary(const NotesFolder& folder, const std::string& name, CUseNote& notes,
                           unsigned mode, CFile& file, bool* made, std::string* error) {
  *made = file.CreateUniqueIn(folder.Descriptor(), folder.Path(), name + ".", 0600);
  if (!*made) {
    *error =
        "cannot create a file beside '" + folder.Path() + name + "': " + Cause(file.LastError());
    return {};
  }
  const std::string temp = NameOf(file.GetFilePath());
  try {
    WriteNotes(file, notes);
    // On the open file, never on what a name points at. A file system that
    // cannot hold modes (FAT) refuses: that must not make every save fail.
    if (fchmod(file.GetDescriptor(), static_cast<mode_t>(mode)) != 0 && errno != EPERM)
      throw CFileException(CFileException::generic, file.GetFilePath(), errno);
    file.Flush();
  } catch (const CFileException& e) {
    *error = "cannot write '" + folder.Path() + name + "': " + Cause(e.m_lOsError);
    unlinkat(folder.Descriptor(), temp.c_str(), 0);
    file.Close();
    return {};
  } catch (const std::exception& e) {
    *error = "cannot write '" + folder.Path() + name + "': " + e.what();
    unlinkat(folder.Descriptor(), temp.c_str(), 0);
    file.Close();
    return {};
  }
  return temp;
}

}  // namespace

NotesRead ReadNotesFile(CFile& handle, const std::string& path, CUseNote& notes,
                        FileIdentity* identity) {
  const NotesFolder folder(FolderOf(path));
  if (!folder.IsOpen()) {
    handle.Close();
    notes.ClearAll();
    if (identity) *identity = IdentityOf(path);
    return folder.Error() == ENOENT || folder.Error() == ENOTDIR ? NotesRead::missing
           : folder.Error() == EACCES                            ? NotesRead::denied
                                                                 : NotesRead::failed;
  }
  return ReadNotesFileIn(handle, folder, NameOf(path), notes, identity);
}

NotesRead ReadNotesFileIn(CFile& handle, const NotesFolder& folder, const std::string& name,
                          CUseNote& notes, FileIdentity* identity, int* osError) {
  const std::string path = folder.Path() + name;
  // The identity is taken before and after the read: a file replaced
  // meanwhile is read again, so that identity and content belong together.
  NotesRead result = NotesRead::failed;
  int err = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const FileIdentity before = IdentityOf(path);
    handle.Close();
    err = 0;
    struct stat st {};
    if (handle.OpenIn(folder.Descriptor(), folder.Path(), name,
                      CFile::modeRead | CFile::shareDenyNone) &&
        (fstat(handle.GetDescriptor(), &st) != 0 || !folder.IsOwn(st.st_uid))) {
      // Another user's file in a shared folder: not the user's notes.
      handle.Close();
      err = EPERM;
      result = NotesRead::failed;
    } else if (handle.IsOpen()) {
      try {
        CArchive ar(&handle, CArchive::load);
        notes.Serialize(ar);
        result = NotesRead::read;
      } catch (const CArchiveException&) {
        result = NotesRead::damaged;
      } catch (const CFileException& e) {
        err = e.m_lOsError;
        result = NotesRead::failed;
      } catch (const std::exception&) {
        result = NotesRead::damaged;  // a length that cannot be allocated
      }
    } else {
      err = handle.LastError();
      switch (err) {
        case ENOENT:
          result = NotesRead::missing;
          break;
        // Something else than a regular file.
        case EISDIR:
        case ENXIO:
          result = NotesRead::damaged;
          break;
        case EACCES:
        case EPERM:
          result = NotesRead::denied;
          break;
        default:  // a link (ELOOP) among them
          result = NotesRead::failed;
          break;
      }
    }
    const FileIdentity after = IdentityOf(path);
    if (identity) *identity = after;
    if (before == after || !after.exists) break;
  }
  if (osError) *osError = err;
  if (result != NotesRead::read) {
    handle.Close();
    notes.ClearAll();
  }
  return result;
}

bool LoadNotesFile(CFile& handle, const std::string& path, CUseNote& notes) {
  return ReadNotesFile(handle, path, notes) == NotesRead::read;
}

bool SaveNotesFile(const std::string& path, CUseNote& notes, std::string* error) {
  const NotesFolder folder(path.empty() ? std::string() : FolderOf(path));
  return SaveNotesFileIn(folder, NameOf(path), notes, error);
}

bool SaveNotesFileIn(const NotesFolder& folder, const std::string& name, CUseNote& notes,
                     std::string* error) {
  std::string why;
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    notes.MarkUnsaved();
    return false;
  };
  if (name.empty()) return fail("there is no notes folder");
  if (!folder.IsOpen()) return fail(folder.Problem());
  const std::string path = folder.Path() + name;
  const std::string refusal = folder.Refusal(name);
  if (!refusal.empty()) return fail(refusal);
  const int dir = folder.Descriptor();
  struct stat st {};
  const bool exists = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // Held open while saving: others may read but not write, and a file the
  // user may not write is refused rather than replaced.
  CFile guard;
  if (exists && !guard.OpenIn(dir, folder.Path(), name,
                              CFile::modeWrite | CFile::modeNoTruncate | CFile::shareDenyWrite))
    return fail("cannot write '" + path + "': " + Cause(guard.LastError()));
  const unsigned mode = ReplacementMode(dir, name, kNotesFileMode);
  bool made = false;
  CFile written;
  const std::string temp = WriteTemporary(folder, name, notes, mode, written, &made, &why);
  if (!temp.empty()) {
    if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
      why = "cannot replace '" + path + "': " + Cause(errno);
      unlinkat(dir, temp.c_str(), 0);
      return fail(why);
    }
    fsync(dir);
    return true;
  }
  if (made) return fail(why);
  // No file can be made beside it (a folder the user may not write): the
  // file itself is written in place.
  try {
    if (!guard.IsOpen() && !guard.OpenIn(dir, folder.Path(), name,
                                         CFile::modeWrite | CFile::modeCreate |
                                             CFile::modeNoTruncate | CFile::shareDenyWrite))
      return fail(why);
    if (!exists) (void)fchmod(guard.GetDescriptor(), static_cast<mode_t>(mode));
    WriteNotes(guard, notes);
    guard.Flush();
  } catch (const CFileException& e) {
    return fail("cannot write '" + path + "': " + Cause(e.m_lOsError));
  } catch (const std::exception& e) {
    return fail("cannot write '" + path + "': " + e.what());
  }
  return true;
}

bool WriteNewNotesFile(const std::string& path, CUseNote& notes, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const NotesFolder folder(FolderOf(path));
  if (!folder.IsOpen()) return fail("cannot create '" + path + "': " + Cause(folder.Error()));
  const std::string name = NameOf(path);
  struct stat st {};
  if (fstatat(folder.Descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return fail("'" + path + "' already exists");
  bool made = false;
  std::string why;
  CFile written;
  const std::string temp =
      WriteTemporary(folder, name, notes, kNotesFileMode & ~ProcessUmask(), written, &made, &why);
  if (temp.empty()) return fail(why);
  const int err = MoveNoReplaceIn(folder.Descriptor(), temp, name);
  if (err != 0) {
    unlinkat(folder.Descriptor(), temp.c_str(), 0);
    return fail(err == EEXIST ? "'" + path + "' already exists"
                              : "cannot create '" + path + "': " + std::strerror(err));
  }
  fsync(folder.Descriptor());
  return true;
}

int SalvageNotesFile(const std::string& path, CUseNote& notes, std::string* error) {
  notes.ClearAll();
  CFile file;
  CFileException::Cause cause = CFileException::none;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &cause)) {
    if (error) {
      *error = "cannot open '" + path + "'";
      if (cause == CFileException::fileNotFound)
        *error += ": no such file";
      else if (cause == CFileException::accessDenied)
        *error += ": not a readable file";
    }
    return -1;
  }
  CArchive ar(&file, CArchive::load);
  int months = 0;
  try {
    for (; months < 12; ++months) {
      CMonth month;
      month.Serialize(ar);
      CUseNote::ReadStoredTexts(month);
      notes.SetMonthRecord(months, month);
    }
  } catch (const CFileException& e) {
    if (error) *error = "cannot read '" + path + "': " + e.what();
    notes.ClearAll();
    return -1;
  } catch (const std::exception&) {
    // The damage is in this month; nothing after it can be found.
  }
  return months;
}
