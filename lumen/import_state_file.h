// The records of lumen import ical, kept in a file beside the notes, so
// that they travel with the notes they describe.
#pragma once

#include "lumen/ical/import_plan.h"

#include <string>
#include <vector>

constexpr const char* kImportStateFile = "Imported.txt";
constexpr size_t kImportStateMaxBytes = 64u << 20;

// The records in the notes folder dir (ending in a separator). A missing
// file is no records; one that cannot be read gives none and *problem says
// why, naming the file (a link, another user's file in a shared folder,
// too large).
// The bytes of the file name in the notes folder dir, read without following
// a link and only when it is this user's to read (NotesFolder::Refusal): ""
// when it is missing; false with *problem set, naming the file, when it may
// not or cannot be read or holds more than maxBytes.
bool ReadBesideNotes(const std::string& dir, const char* name, size_t maxBytes, std::string* bytes,
                     std::string* problem);

std::vector<ImportRecord> ReadImportRecords(const std::string& dir, std::string* problem);
// Replaces the file whole with records, unless it already holds them. ""
// or why it could not be written, naming the file.
std::string WriteImportRecords(const std::string& dir, const std::vector<ImportRecord>& records);
