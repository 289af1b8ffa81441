/*
 * Wraps POSIX descriptors in CFile, mapping the framework's access and share flags onto open(2)
 * and onto open-file-description read locks at fixed offsets past the file's data, so share modes
 * hold across processes. OpenAt does the work for Open and OpenIn: it opens without blocking,
 * insists on a regular file, places this open's locks, checks for conflicting locks held by others
 * and only then truncates. CreateUniqueIn makes exclusive temporaries that hold the write byte
 * while open, RemoveStaleTemporaries deletes those nobody holds, and ReplaceFileContent joins both
 * to replace a file through a synced temporary and a rename.
 */
#include "platform/file.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Share state is kept as read locks on bytes far past any real data:
// one byte each for "has read access", "has write access", "denies reading"
// and "denies writing". A new open checks the bytes its wishes conflict with.
constexpr off_t kLockBase = 0x7FFFFFFFFFFF0000LL;
enum LockByte { kHasRead, kHasWrite, kDeniesRead, kDeniesWrite };

// A read lock, so any number of open file descriptions can hold the same byte at once; it belongs
// to this description, lasts until its last descriptor closes, and needs a descriptor open for
// reading.
bool PlaceReadLock(int fd, LockByte byte) {
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open file description holds the byte.
bool HeldByOthers(int fd, LockByte byte) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  // Asking about a write lock reports any lock another description holds on the byte, because a
  // description's own locks never conflict with it. If the query itself fails, no conflict is
  // reported.
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

CFileException::Cause CauseOf(int err) {
  switch (err) {
    case ENOENT:
      return CFileException::fileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return CFileException::accessDenied;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return CFileException::badPath;
    case ENOSPC:
    case EDQUOT:
      return CFileException::diskFull;
    default:
      return CFileException::generic;
  }
}

}  // namespace

CFileException::CFileException(Cause cause, const std::string& file, int osError)
    : std::runtime_error("file error on " + file +
                         (osError ? ": " + std::string(std::strerror(osError)) : "")),
      m_cause(cause),
      m_strFileName(file),
      m_lOsError(osError) {}

CFile::~CFile() { Close(); }

bool CFile::Open(const std::string& path, unsigned flags, CFileException::Cause* error) {
  return OpenAt(AT_FDCWD, path, path, flags, error);
}

bool CFile::OpenIn(int dirFd, const std::string& dirPath, const std::string& name, unsigned flags,
                   CFileException::Cause* error) {
  // Only a single entry inside dirFd is accepted: a slash would reach into another folder, and "."
  // or ".." names a folder, not a file in it.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    Close();
    m_lastError = EINVAL;
    if (error) *error = CFileException::badPath;
    return false;
  }
  return OpenAt(dirFd, name, dirPath + name, flags | modeNoFollow, error);
}

bool CFile::OpenAt(int dirFd, const std::string& name, const std::string& path, unsigned flags,
                   CFileException::Cause* error) {
  Close();
  m_lastError = 0;
  auto fail = [&](CFileException::Cause cause) {
    if (error) *error = cause;
    return false;
  };
  if (name.empty()) {
    m_lastError = ENOENT;
    return fail(CFileException::badPath);
  }

  // The low two bits are the access mode and 0x70 the share mode. modeRead is 0, so flags without
  // access bits read. shareCompat is 0 too and denies both, like shareExclusive, while
  // shareDenyWrite (0x20) sets only denyWrite.
  const unsigned accessBits = flags & 0x3;
  const bool wantRead = accessBits == modeRead || accessBits == modeReadWrite;
  const bool wantWrite = accessBits == modeWrite || accessBits == modeReadWrite;
  const unsigned share = flags & 0x70;
  const bool denyRead = share == shareExclusive || share == shareCompat || share == shareDenyRead;
  const bool denyWrite = share == shareExclusive || share == shareCompat || share == shareDenyWrite;

  // Write-only opens are made read-write so that the share locks can be set.
  int oflags = O_CLOEXEC | (wantWrite ? O_RDWR : O_RDONLY);
  if (flags & modeCreate) oflags |= O_CREAT;
  // Opened without blocking, so that a pipe with no writer cannot hang the
  // program; only regular files are files here.
  oflags |= O_NONBLOCK;
  if (flags & modeNoFollow) oflags |= O_NOFOLLOW;
  int fd = ::openat(dirFd, name.c_str(), oflags, 0644);
  bool canLock = true;
  // A file the user may write but not read still opens, as write-only; a read lock cannot be
  // placed through such a descriptor, so its share mode goes unchecked.
  if (fd < 0 && errno == EACCES && wantWrite && !wantRead) {
    fd = ::openat(dirFd, name.c_str(), (oflags & ~O_RDWR) | O_WRONLY, 0644);
    canLock = false;
  }
  if (fd < 0) {
    m_lastError = errno;
    // ENXIO counts as access denied, the same cause non-regular files get below.
    return fail(errno == ENXIO ? CFileException::accessDenied : CauseOf(errno));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    m_lastError = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    ::close(fd);
    return fail(CFileException::accessDenied);
  }
  // Blocking is restored only once the file is known to be regular, so later reads and writes wait
  // normally.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  if (canLock) {
    // Locks are placed before the check, so of two racing opens that conflict
    // at least one sees the other. A file system without locks has no sharing.
    if (wantRead) PlaceReadLock(fd, kHasRead);
    if (wantWrite) PlaceReadLock(fd, kHasWrite);
    if (denyRead) PlaceReadLock(fd, kDeniesRead);
    if (denyWrite) PlaceReadLock(fd, kDeniesWrite);
    // Example: another process holding the file with modeRead | shareDenyWrite holds kHasRead and
    // kDeniesWrite; a modeWrite open here finds kDeniesWrite held and fails with sharingViolation,
    // and closing fd drops the locks it had just placed.
    const bool conflict = (wantRead && HeldByOthers(fd, kDeniesRead)) ||
                          (wantWrite && HeldByOthers(fd, kDeniesWrite)) ||
                          (denyRead && HeldByOthers(fd, kHasRead)) ||
                          (denyWrite && HeldByOthers(fd, kHasWrite));
    if (conflict) {
      ::close(fd);
      m_lastError = EBUSY;
      return fail(CFileException::sharingViolation);
    }
  }
  // Truncation waits until no conflict was found, so a refused open never empties a file another
  // open is using; modeNoTruncate keeps modeCreate from truncating.
  if ((flags & modeCreate) && !(flags & modeNoTruncate) && ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    m_lastError = err;
    return fail(CauseOf(err));
  }
  m_fd = fd;
  m_path = path;
  return true;
}

bool CFile::CreateUnique(const std::string& prefix, unsigned mode, CFileException::Cause* error) {
  const std::string dir = PathDirectory(prefix);
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    Close();
    m_lastError = errno;
    if (error) *error = CauseOf(m_lastError);
    return false;
  }
  const bool made = CreateUniqueIn(dirFd, dir, PathFileName(prefix), mode, error);
  ::close(dirFd);
  return made;
}

bool CFile::CreateUniqueIn(int dirFd, const std::string& dirPath, const std::string& prefix,
                           unsigned mode, CFileException::Cause* error) {
  Close();
  m_lastError = 0;
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  int err = EEXIST;
  // Up to 100 names are tried while each collides with an existing entry. EINTR from getrandom
  // counts as a collision and is retried; any other error ends the loop.
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      err = errno;
      if (err == EINTR) err = EEXIST;
      continue;
    }
    std::string name = prefix;
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    // O_EXCL with O_CREAT fails on any existing entry, a symbolic link included, so only a file
    // this call created is opened; the kernel removes the umask from mode.
    const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(mode & 07777));
    if (fd >= 0) {
      // Tells RemoveStaleTemporaries that a writer is at work on it.
      PlaceReadLock(fd, kHasWrite);
      m_fd = fd;
      m_path = dirPath + name;
      return true;
    }
    err = errno;
  }
  m_lastError = err;
  if (error) *error = err == EEXIST ? CFileException::generic : CauseOf(err);
  return false;
}

void CFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

size_t CFile::Read(void* buffer, size_t count) {
  if (m_fd < 0) throw CFileException(CFileException::generic, m_path);
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  // read may return fewer bytes than asked, so it loops. A return of 0 (end of file) stops early,
  // and an interrupted call is repeated.
  while (done < count) {
    const ssize_t n = ::read(m_fd, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CFileException(CauseOf(errno), m_path, errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, size_t count) {
  if (m_fd < 0) throw CFileException(CFileException::generic, m_path);
  size_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(m_fd, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CFileException(CauseOf(errno), m_path, errno);
    }
    done += static_cast<size_t>(n);
  }
}

uint64_t CFile::GetLength() const {
  struct stat st {};
  if (m_fd < 0 || fstat(m_fd, &st) != 0) throw CFileException(CFileException::generic, m_path);
  return static_cast<uint64_t>(st.st_size);
}

void CFile::SetLength(uint64_t length) {
  if (m_fd < 0 || ftruncate(m_fd, static_cast<off_t>(length)) != 0)
    throw CFileException(CauseOf(errno), m_path, errno);
}

void CFile::SeekToBegin() {
  if (m_fd < 0 || lseek(m_fd, 0, SEEK_SET) < 0)
    throw CFileException(CFileException::generic, m_path);
}

uint64_t CFile::GetPosition() const {
  const off_t pos = m_fd < 0 ? -1 : lseek(m_fd, 0, SEEK_CUR);
  if (pos < 0) throw CFileException(CFileException::generic, m_path);
  return static_cast<uint64_t>(pos);
}

void CFile::Flush() {
  if (m_fd < 0 || fsync(m_fd) != 0) throw CFileException(CauseOf(errno), m_path, errno);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

unsigned ProcessUmask() {
  static const unsigned mask = [] {
    // Read without setting it, where the system shows it.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
      char line[256];
      unsigned value = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, status))
        found = std::sscanf(line, "Umask: %o", &value) == 1;
      std::fclose(status);
      if (found) return value & 0777;
    }
    // When /proc cannot be read, the only way to read umask is to set it, so it is set and at once
    // set back to the old value.
    const mode_t old = umask(022);
    umask(old);
    return static_cast<unsigned>(old) & 0777;
  }();
  return mask;
}

unsigned ReplacementMode(int dirFd, const std::string& name, unsigned mode) {
  struct stat st {};
  // Links are not followed, so a link at name never lends its target's mode. Example: mode 0666
  // with umask 022 gives a new file 0644.
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      st.st_uid == geteuid())
    return st.st_mode & 07777;
  return mode & 07777 & ~ProcessUmask();
}

int RemoveStaleTemporaries(int dirFd, const std::function<bool(const std::string&)>& ours) {
  // A fresh descriptor is needed because closedir closes the one fdopendir takes, and dirFd must
  // stay open for the caller.
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return 0;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // ".a.txt.Xy12Zq" splits into prefix ".a.txt." and a six-character tail that must be letters
    // and digits only. A name of six characters or fewer leaves no prefix.
    if (name.size() <= 6) continue;
    const std::string prefix = name.substr(0, name.size() - 6);
    if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                               prefix.size()) == std::string::npos &&
        ours(prefix))
      names.push_back(name);
  }
  closedir(dir);
  const time_t now = time(nullptr);
  int removed = 0;
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || now - st.st_mtim.tv_sec < kStaleTemporarySeconds)
      continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    // A writer still at work holds its lock; one that died left none.
    const bool idle =
        fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev && [&] {
          struct flock fl {};
          fl.l_type = F_WRLCK;
          fl.l_whence = SEEK_SET;
          fl.l_start = kLockBase + kHasWrite;
          fl.l_len = 1;
          return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
        }();
    ::close(fd);
    if (idle && unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

int ReplaceFileContent(const std::string& path, const std::string& bytes, unsigned mode) {
  const std::string dirPath = PathDirectory(path), name = PathFileName(path);
  if (name.empty()) return EISDIR;
  const int dirFd =
      ::open(dirPath.empty() ? "." : dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  // For report.txt the temporaries share the hidden prefix ".report.txt.", which also selects
  // which stale ones to remove.
  const std::string prefix = "." + name + ".";
  RemoveStaleTemporaries(dirFd, [&](const std::string& p) { return p == prefix; });
  struct stat old {};
  if (fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode)) {
    ::close(dirFd);
    return EISDIR;
  }
  const unsigned newMode = ReplacementMode(dirFd, name, mode);
  CFile out;
  // The temporary starts at 0600, readable by the owner only, until fchmod gives it the final
  // mode.
  if (!out.CreateUniqueIn(dirFd, dirPath, prefix, 0600)) {
    const int error = out.LastError();
    ::close(dirFd);
    return error ? error : EIO;
  }
  const std::string temp = PathFileName(out.GetFilePath());
  int error = 0;
  try {
    out.Write(bytes.data(), bytes.size());
    // The mode is set on the open file, never on whatever a path names.
    if (fchmod(out.GetDescriptor(), static_cast<mode_t>(newMode)) != 0 && errno != EPERM)
      error = errno;
    // Syncing before the rename means path never names a file whose data is not yet on disk.
    out.Flush();
  } catch (const CFileException& e) {
    error = e.m_lOsError ? e.m_lOsError : EIO;
  }
  // renameat replaces the entry in one step, so readers see either the old file or the new one,
  // and a link at name is itself replaced.
  if (!error && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) error = errno;
  if (error) unlinkat(dirFd, temp.c_str(), 0);
  out.Close();
  if (!error) fsync(dirFd);
  ::close(dirFd);
  return error;
}
