// The text and remind flag of one of the notes' own events as another
// calendar program may have left it.
#pragma once

#include <string>

// From an iCalendar text holding the event: its description when that
// begins with the summary (the note as written), else the summary in the
// place of the description's first line (a title edited elsewhere), or the
// summary alone; remind when it has an alarm 12 hours or more before the
// day. False when data holds no event.
bool ReadOwnEvent(const std::string& data, std::string* text, bool* remind);
