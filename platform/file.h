// A file with the framework's open flags and share modes.
//
// Share modes are kept with open-file-description locks, so they hold
// between processes: an exclusive open fails while any other open of the
// file exists, and an open that shares reading and writing does not block
// other such opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class CFileException : public std::runtime_error {
public:
  enum Cause {
    none,
    generic,
    fileNotFound,
    badPath,
    accessDenied,
    sharingViolation,
    diskFull,
    endOfFile
  };
  CFileException(Cause cause, const std::string& file, int osError = 0);
  Cause m_cause;
  std::string m_strFileName;
  int m_lOsError;
};

class CFile {
public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    // The last part of the path is never followed as a symbolic link: a
    // link there fails the open (badPath, LastError() ELOOP).
    modeNoFollow = 0x4000,
  };

  CFile() = default;
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; on failure returns false and fills error if given.
  bool Open(const std::string& path, unsigned flags, CFileException::Cause* error = nullptr);
  // Opens name in the folder open as dirFd (never through a link: the
  // folder's entry itself is opened); GetFilePath() is then dirPath + name.
  bool OpenIn(int dirFd, const std::string& dirPath, const std::string& name, unsigned flags,
              CFileException::Cause* error = nullptr);
  // The system's error number of the last Open or CreateUnique that failed:
  // EISDIR for a folder, ENXIO for anything else that is no regular file.
  int LastError() const { return m_lastError; }
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  const std::string& GetFilePath() const { return m_path; }

  // Creates and opens, for reading and writing, a new file named prefix
  // and six random letters or digits, in the folder prefix names. The name
  // cannot be guessed beforehand, an existing name (a link among them) is
  // never opened, and the file gets mode minus the umask. Its name is then
  // GetFilePath(). False on failure, with the cause in error if given.
  // While it is open the file holds a lock that tells it is being written
  // (see RemoveStaleTemporaries).
  bool CreateUnique(const std::string& prefix, unsigned mode,
                    CFileException::Cause* error = nullptr);
  // CreateUnique of name prefix + six characters in the folder open as
  // dirFd; GetFilePath() is dirPath + the name.
  bool CreateUniqueIn(int dirFd, const std::string& dirPath, const std::string& prefix,
                      unsigned mode, CFileException::Cause* error = nullptr);
  int GetDescriptor() const { return m_fd; }

  // Reads up to count bytes; returns how many were read (0 at the end).
  // Throws CFileException on an error.
  size_t Read(void* buffer, size_t count);
  // Writes all bytes or throws CFileException.
  void Write(const void* buffer, size_t count);
  uint64_t GetLength() const;
  void SetLength(uint64_t length);
  void SeekToBegin();
  uint64_t GetPosition() const;
  // Forces written data to the disk; throws on failure.
  void Flush();

private:
  bool OpenAt(int dirFd, const std::string& name, const std::string& path, unsigned flags,
              CFileException::Cause* error);
  int m_fd = -1;
  int m_lastError = 0;
  std::string m_path;
};

// Whether a file or folder exists at path.
bool FileExists(const std::string& path);

// Replaces what the file path holds with bytes, never leaving it half
// written: they go to a new hidden file beside it (".<name>." and six
// random characters, never opened through a link), which is forced to disk
// and renamed over path. The user's own regular file there keeps its mode;
// anything else (no file, a link, a file of another user) gives mode minus
// the umask. A link at path is replaced, never followed. Stale hidden files
// of earlier writes of path that never finished are removed first
// (RemoveStaleTemporaries). 0 or the error number; on failure path is as it
// was and the new file is gone.
int ReplaceFileContent(const std::string& path, const std::string& bytes, unsigned mode);

// The mode a file that replaces the entry name of the folder dirFd gets:
// that of the user's own regular file there (not a link), else mode minus
// the umask.
unsigned ReplacementMode(int dirFd, const std::string& name, unsigned mode);

// How long a temporary file that no writer holds may be left before it
// counts as stale: a writer locks its file (CreateUnique) right after
// making it, so this only has to cover that moment.
inline constexpr int kStaleTemporarySeconds = 10;

// Removes, from the folder dirFd, what a CreateUnique whose writer died
// left behind: entries named p + six letters or digits for which ours(p)
// holds, that are regular files (not links) of this user, unchanged for
// kStaleTemporarySeconds and held by no writer. The count removed.
int RemoveStaleTemporaries(int dirFd, const std::function<bool(const std::string& prefix)>& ours);

// The process's file mode creation mask, read once on first use (the mask
// is not changed anywhere, so one reading stays true).
unsigned ProcessUmask();
