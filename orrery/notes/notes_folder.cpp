/*
 * Implements the notes folder's file operations: identity snapshots of paths, a folder held open
 * by descriptor that judges links and ownership, the folder lock, moves that never replace a file,
 * moving a damaged file aside, and copying into a new file. NotesFolder opens the directory once
 * and records whether others may plant entries in it. Refusal, IsOwn and NotesLock::Take use that
 * shared flag and descriptor, and MoveNoReplaceIn and KeepAsideIn act on entries relative to the
 * descriptor, so the folder must be open for them to do anything. Successful moves and copies end
 * by syncing the directory so the new entry reaches disk.
 */
#include "orrery/notes/notes_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool FileIdentity::operator==(const FileIdentity& other) const {
  // An unknown identity never equals anything, itself included, so a caller comparing before and
  // after an unknown lookup treats the file as changed.
  if (unknown || other.unknown) return false;
  // Two missing files compare equal; a missing and an existing one differ whatever the other
  // fields hold.
  if (!exists || !other.exists) return exists == other.exists;
  return device == other.device && inode == other.inode && size == other.size &&
         mtimeSeconds == other.mtimeSeconds && mtimeNanoseconds == other.mtimeNanoseconds;
}

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // Only ENOENT and ENOTDIR mean nothing is there; any other error also sets exists, so a caller
    // that stops on a missing file does not take an unreadable path for an absent one.
    id.unknown = errno != ENOENT && errno != ENOTDIR;
    id.exists = id.unknown;
    return id;
  }
  id.exists = true;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.mtimeSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  id.mtimeNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return id;
}

NotesFolder::NotesFolder(const std::string& dir) : m_path(dir) {
  // An empty folder name gets ENOENT and no descriptor, so Problem reports it as missing.
  if (dir.empty()) {
    m_error = ENOENT;
    return;
  }
  // O_DIRECTORY makes a path to a non-folder fail with ENOTDIR, which Problem reports as "is not a
  // folder".
  m_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) {
    m_error = errno;
    return;
  }
  struct stat st {};
  if (fstat(m_fd, &st) != 0) {
    m_error = errno;
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  // Another user's folder that the user may write is someone else's to
  // plant in too; one the user may not write holds nothing the user makes.
  m_shared = (st.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) != 0 ||
             (st.st_uid != geteuid() && faccessat(m_fd, ".", W_OK, AT_EACCESS) == 0);
}

NotesFolder::~NotesFolder() {
  if (m_fd >= 0) ::close(m_fd);
}

std::string NotesFolder::Problem() const {
  if (IsOpen()) return {};
  const std::string what = "the notes folder '" + m_path + "'";
  switch (m_error) {
    case ENOENT:
      return what + " is missing";
    case ENOTDIR:
      return what + " is not a folder";
    default:
      return what + " cannot be opened: " + std::strerror(m_error);
  }
}

std::string NotesFolder::Refusal(const std::string& name) const {
  struct stat st {};
  // A missing entry or a failed lookup gives "", so a save may go on and create the file; the
  // lookup does not follow a link, so a link itself is seen.
  if (!IsOpen() || fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  const std::string what = "'" + m_path + name + "'";
  if (S_ISLNK(st.st_mode))
    return what + " is a symbolic link; notes files are never read or written through one";
  if (!IsOwn(st.st_uid))
    return what + " belongs to another user, in a folder others may write; it is left as it is";
  return {};
}

std::string NotesFolder::RefusalReason(const std::string& name) const {
  struct stat st {};
  if (!IsOpen() || fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link, which is never followed";
  if (!IsOwn(st.st_uid)) return "it belongs to another user, in a folder others may write";
  return {};
}

// Outside a shared folder any owner passes: in a 0755 folder of the user a file of another owner
// is accepted, while in a 1777 folder only the effective user's files are.
bool NotesFolder::IsOwn(unsigned owner) const { return !m_shared || owner == geteuid(); }

NotesLock::NotesLock(const std::string& directory, Kind kind) {
  if (directory.empty()) return;
  const NotesFolder folder(directory);
  Take(folder, kind);
}

NotesLock::NotesLock(const NotesFolder& folder, Kind kind) { Take(folder, kind); }

void NotesLock::Take(const NotesFolder& folder, Kind kind) {
  if (!folder.IsOpen()) return;
  // This is a look before opening; O_NOFOLLOW and the owner test after the open catch a link or
  // file planted in between.
  const std::string refusal = folder.Refusal(kFileName);
  if (!refusal.empty()) {
    if (kind == exclusive) m_refusal = refusal;
    return;
  }
  // Shared locks open read-only without O_CREAT, so a reader never creates the lock file.
  // O_NONBLOCK keeps the open from hanging on a FIFO planted under the lock's name.
  m_fd = kind == exclusive ? ::openat(folder.Descriptor(), kFileName,
                                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)
                           : ::openat(folder.Descriptor(), kFileName,
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (m_fd < 0) {
    // A link that appeared after the look.
    if (errno == ELOOP && kind == exclusive)
      m_refusal = "'" + folder.Path() + kFileName + "' is a symbolic link";
    return;
  }
  struct stat st {};
  // A lock file that is not a regular file stays open but unlocked; m_held stays false and the
  // destructor closes the descriptor.
  if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (folder.IsShared() && st.st_uid != geteuid()) {
    // Planted after the look: another user could hold it for ever.
    ::close(m_fd);
    m_fd = -1;
    if (kind == exclusive)
      m_refusal = "'" + folder.Path() + kFileName + "' belongs to another user";
    return;
  }
  struct flock fl {};
  fl.l_type = kind == exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file
  int rc;
  do {
    // The call waits until the lock is granted; a signal interrupts it with EINTR, and the wait is
    // restarted instead of giving up the lock.
    rc = fcntl(m_fd, F_OFD_SETLKW, &fl);
  } while (rc != 0 && errno == EINTR);
  m_held = rc == 0;
}

NotesLock::~NotesLock() {
  if (m_fd >= 0) ::close(m_fd);  // closing the description releases its lock
}

namespace {

int MoveNoReplaceAt(int fromDir, const std::string& from, int toDir, const std::string& to) {
  // With RENAME_NOREPLACE the kernel fails with EEXIST when to exists, in one step.
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  // Only errors meaning the flag is unsupported fall back; EEXIST, EXDEV and the rest are returned
  // unchanged.
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // No such rename here: a new link fails when the name is taken.
  if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return errno;
  // After the link both names hold the file; if from cannot be removed, the new name is removed
  // again, so the move leaves both entries as they were.
  if (unlinkat(fromDir, from.c_str(), 0) != 0) {
    const int unlinkError = errno;
    unlinkat(toDir, to.c_str(), 0);
    return unlinkError;
  }
  return 0;
}

}  // namespace

int MoveNoReplace(const std::string& from, const std::string& to) {
  return MoveNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

int MoveNoReplaceIn(int dirFd, const std::string& from, const std::string& to) {
  return MoveNoReplaceAt(dirFd, from, dirFd, to);
}

std::string KeepAside(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const NotesFolder folder(slash == std::string::npos ? "./" : path.substr(0, slash + 1));
  if (!folder.IsOpen()) {
    errno = folder.Error();
    return {};
  }
  const std::string kept = KeepAsideIn(folder, path.substr(slash + 1));
  // Without a slash the folder is "./" and KeepAsideIn prefixes it, so "./x.damaged-..." is cut
  // back to "x.damaged-..." to match the form of the path given.
  return kept.empty() || slash != std::string::npos ? kept : kept.substr(2);
}

std::string KeepAsideIn(const NotesFolder& folder, const std::string& name) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = name + ".damaged-" + stamp;
  // Tries the base name, then "-2" up to "-999"; only EEXIST moves on to the next name, and after
  // all are taken errno is EEXIST.
  for (int n = 1; n < 1000; ++n) {
    const std::string kept = n == 1 ? base : base + "-" + std::to_string(n);
    const int err = MoveNoReplaceIn(folder.Descriptor(), name, kept);
    if (err == 0) {
      fsync(folder.Descriptor());
      return folder.Path() + kept;
    }
    if (err != EEXIST) {
      errno = err;
      return {};
    }
  }
  errno = EEXIST;
  return {};
}

int CopyNewFile(const std::string& from, const std::string& to) {
  // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps a FIFO from blocking the open.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (in < 0) return errno;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    // If fstat fails, st stays zeroed and the error is EINVAL; a folder gives EISDIR.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(in);
    return err;
  }
  // The user's own file keeps its mode; anything else makes a private one.
  const mode_t mode = st.st_uid == geteuid() ? st.st_mode & 0777 : 0600;
  // O_EXCL fails with EEXIST when to exists; the mode is further reduced by the umask.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    // Loops over short writes; a write error leaves this loop only, and the check below ends the
    // outer one.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  // A failed fsync or close counts as a failed copy, and the partial file at to is removed below.
  if (!err && fsync(out) != 0) err = errno;
  if (::close(out) != 0 && !err) err = errno;
  ::close(in);
  if (err) {
    unlink(to.c_str());
    return err;
  }
  // Makes the new entry durable; a failure to sync the directory is not reported.
  SyncDirectoryOf(to);
  return 0;
}

void SyncDirectoryOf(const std::string& file) {
  const auto slash = file.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}
