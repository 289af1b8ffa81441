// Texts between the notes (the user's charset, CR LF line breaks) and
// iCalendar values (UTF-8, LF).
#pragma once

#include <string>

// A note's text as an iCalendar text value: UTF-8, each line break (CR LF,
// or a lone CR or LF) one LF, and control characters other than tab, which
// the format does not allow, as U+FFFD.
std::string NoteToICalText(const std::string& note);
// An iCalendar text value as a note: the user's charset, line breaks CR LF.
std::string ICalTextToNote(const std::string& text);
// The first line of text that is not blank, without the blanks around it.
std::string FirstLine(const std::string& text);
// Appends line to a day's text on a line of its own, unless the text holds
// it already as whole lines; whether the text changed.
bool AppendNoteLine(std::string& text, const std::string& line);
