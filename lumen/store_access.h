// The notes store as the lumen commands use it: failures reported once, on
// standard error or as a Failure.
#pragma once

#include "orrery/notes/note_store.h"

#include <string>

// The notes files that were moved aside, on standard error.
void ReportDamage(CNoteStore& store);

// A failure once reported: the store writes nothing more, so that no later
// save can land what was reported as not saved.
[[noreturn]] void Fail(CNoteStore& store, const std::string& message);

// Fail after a failed save: "the notes could not be saved in '<folder>'"
// and why (GetSaveError).
[[noreturn]] void FailSave(CNoteStore& store);

// Moves the store to date; Failure when the notes of its year cannot be
// kept safely.
void MoveTo(CNoteStore& store, const CDateTime& date);
