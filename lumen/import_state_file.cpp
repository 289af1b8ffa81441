#include "lumen/import_state_file.h"

#include "orrery/notes/notes_folder.h"
#include "platform/file.h"

#include <cstring>

namespace {

constexpr unsigned kStateFileMode = 0600;  // as the notes files

// The file's bytes, "" when it is missing; false with *problem set when it
// may not or cannot be read.
bool ReadState(const std::string& dir, std::string* bytes, std::string* problem) {
  const NotesFolder folder(dir);
  if (!folder.IsOpen()) return true;
  if (const std::string why = folder.Refusal(kImportStateFile); !why.empty()) {
    *problem = why;
    return false;
  }
  CFile file;
  CFileException::Cause cause = CFileException::none;
  if (!file.OpenIn(folder.Descriptor(), dir, kImportStateFile,
                   CFile::modeRead | CFile::shareDenyNone | CFile::modeNoFollow, &cause)) {
    if (cause == CFileException::fileNotFound) return true;
    *problem = "'" + dir + kImportStateFile + "': " + std::strerror(file.LastError());
    return false;
  }
  try {
    if (file.GetLength() > kImportStateMaxBytes) {
      *problem = "'" + dir + kImportStateFile + "' is larger than the most it may hold";
      return false;
    }
    char buffer[65536];
    for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
      bytes->append(buffer, n);
      if (bytes->size() > kImportStateMaxBytes) {
        *problem = "'" + dir + kImportStateFile + "' is larger than the most it may hold";
        return false;
      }
    }
  } catch (const CFileException& e) {
    *problem = e.what();
    return false;
  }
  return true;
}

}  // namespace

std::vector<ImportRecord> ReadImportRecords(const std::string& dir, std::string* problem) {
  std::string bytes;
  if (!ReadState(dir, &bytes, problem)) return {};
  return ReadImportState(bytes);
}

std::string WriteImportRecords(const std::string& dir, const std::vector<ImportRecord>& records) {
  const std::string text = WriteImportState(records);
  std::string bytes, problem;
  if (ReadState(dir, &bytes, &problem) && bytes == text) return {};
  if (const std::string why = NotesFolder(dir).Refusal(kImportStateFile); !why.empty()) return why;
  if (const int error = ReplaceFileContent(dir + kImportStateFile, text, kStateFileMode))
    return "'" + dir + kImportStateFile + "': " + std::strerror(error);
  return {};
}
