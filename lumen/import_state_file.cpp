/*
 * Reads and writes the import records file in a notes folder through NotesFolder, refusing names
 * that the folder refuses and capping reads at a byte limit. WriteImportRecords writes only when
 * the file's text differs from the records.
 */
#include "lumen/import_state_file.h"

#include "orrery/notes/notes_folder.h"
#include "platform/file.h"

#include <cstring>

namespace {

// Read and write for the owner only.
constexpr unsigned kStateFileMode = 0600;  // as the notes files

}  // namespace

bool ReadBesideNotes(const std::string& dir, const char* name, size_t maxBytes, std::string* bytes,
                     std::string* problem) {
  const NotesFolder folder(dir);
  // A folder that is not open counts as nothing to read: true, with bytes untouched.
  if (!folder.IsOpen()) return true;
  if (const std::string why = folder.Refusal(name); !why.empty()) {
    *problem = why;
    return false;
  }
  CFile file;
  CFileException::Cause cause = CFileException::none;
  if (!file.OpenIn(folder.Descriptor(), dir, name,
                   CFile::modeRead | CFile::shareDenyNone | CFile::modeNoFollow, &cause)) {
    // A missing file is no content, not a problem.
    if (cause == CFileException::fileNotFound) return true;
    *problem = "'" + dir + name + "': " + std::strerror(file.LastError());
    return false;
  }
  const std::string tooLarge = "'" + dir + name + "' is larger than the most it may hold";
  try {
    // The length is checked first, and again while reading, since the file may grow during the
    // read.
    if (file.GetLength() > maxBytes) {
      *problem = tooLarge;
      return false;
    }
    char buffer[65536];
    for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
      bytes->append(buffer, n);
      if (bytes->size() > maxBytes) {
        *problem = tooLarge;
        return false;
      }
    }
  } catch (const CFileException& e) {
    *problem = e.what();
    return false;
  }
  return true;
}

std::vector<ImportRecord> ReadImportRecords(const std::string& dir, std::string* problem) {
  std::string bytes;
  if (!ReadBesideNotes(dir, kImportStateFile, kImportStateMaxBytes, &bytes, problem)) return {};
  return ReadImportState(bytes);
}

std::string WriteImportRecords(const std::string& dir, const std::vector<ImportRecord>& records) {
  const std::string text = WriteImportState(records);
  std::string bytes, problem;
  // A file that cannot be read is not compared; the code goes on to write it.
  if (ReadBesideNotes(dir, kImportStateFile, kImportStateMaxBytes, &bytes, &problem) &&
      bytes == text)
    return {};
  if (const std::string why = NotesFolder(dir).Refusal(kImportStateFile); !why.empty()) return why;
  // A nonzero result is an errno value, turned into text by strerror.
  if (const int error = ReplaceFileContent(dir + kImportStateFile, text, kStateFileMode))
    return "'" + dir + kImportStateFile + "': " + std::strerror(error);
  return {};
}
