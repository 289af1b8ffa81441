// Reading and writing one notes file (twelve months, no header).
#pragma once

#include "orrery/notes/notes_folder.h"
#include "orrery/notes/use_note.h"
#include "platform/file.h"

#include <string>

// What reading a notes file found.
enum class NotesRead {
  read,     // the twelve months
  missing,  // no file of that name
  damaged,  // something is there but it does not read as notes
  denied,   // a file the user may not read (its bytes are not damaged)
  failed,   // the system refused (out of descriptors, an I/O error), or a link
};

// Reads notes from path through handle, which stays open (shared for reading
// and writing) when they read. Otherwise the handle is closed and the notes
// are emptied. identity, when given, receives the identity of the file read
// (of what the path names when nothing was read).
NotesRead ReadNotesFile(CFile& handle, const std::string& path, CUseNote& notes,
                        FileIdentity* identity = nullptr);
// ReadNotesFile of the entry name of folder, never through a link; osError,
// when given, receives the system's error number of a failed open.
NotesRead ReadNotesFileIn(CFile& handle, const NotesFolder& folder, const std::string& name,
                          CUseNote& notes, FileIdentity* identity = nullptr,
                          int* osError = nullptr);

// ReadNotesFile, true when the notes read.
bool LoadNotesFile(CFile& handle, const std::string& path, CUseNote& notes);

// Writes notes to path. The months go to a temporary file in the same folder
// ("<name>." and six random characters), which is flushed to disk and
// renamed over the old file, so the old content stays whole until the new
// one is complete. Where no temporary file can be made, the file is written
// in place (created if missing, not truncated). An existing file that
// cannot be opened for writing is not replaced, nor is a symbolic link or,
// in a shared folder, another user's file (NotesFolder::Refusal). The
// user's own file keeps its mode; a new one is private (0600 less the
// umask). On failure the notes stay modified, the result is false and
// error, when given, says why.
bool SaveNotesFile(const std::string& path, CUseNote& notes, std::string* error = nullptr);
bool SaveNotesFileIn(const NotesFolder& folder, const std::string& name, CUseNote& notes,
                     std::string* error = nullptr);

// Writes notes into the new file path, never replacing one that exists
// (nor one that appears meanwhile). False with error set otherwise.
bool WriteNewNotesFile(const std::string& path, CUseNote& notes, std::string* error);

// Reads the months of path one after another into notes while they read
// whole; the months from the first that does not are left empty. The count
// of months read, or -1 when the file cannot be opened or read (error says
// why).
int SalvageNotesFile(const std::string& path, CUseNote& notes, std::string* error);
