/*
 * Holds the program's user-visible messages, formats and names as one fixed table of resource ID
 * and text pairs, reached through the single CStringTable that OrreryStringTable returns. The
 * entries take a few shapes: strftime-style patterns such as "%A, %d %B %Y", printf-style texts
 * with "%s" or "%.4d", messages with numbered "%1" and "%2" slots, registry key paths with doubled
 * backslashes, and lists split by '|'. Each text's placeholder style has to match the code that
 * fills it. ShownNote replaces only the first "%s", so IDS_NOTE_SHORTENED and
 * IDS_NOTE_NOT_EDITABLE each carry exactly one.
 */
#include "orrery/res/strings.h"

#include "orrery/res/resource.h"

namespace {

// The greeting texts start and end with '|' and hold one choice between each pair, so splitting on
// '|' gives empty pieces at both ends. IDS_QUOTE_FILE_FILTER is description|pattern pairs closed
// by "||". IDS_MOVE_NOTES uses %2 before %1, so its slots are filled by number, not by order.
// IDS_YEAR_FILE_FORMAT pads the year to four digits: 5 gives "Year0005.scd". Each IDS_TIP_ text
// begins with a newline and holds its tip after it.
const StringResource kStrings[] = {
    {IDS_APP_TITLE, "Lumen Almanac"},
    {IDS_DATE_LINE_FORMAT, "%A, %d %B %Y %I:%M %p"},
    {IDS_REGISTRY_KEY, "Vantrel Software\\Lumen Almanac"},
    {IDS_RUN_KEY, "Software\\Microsoft\\Windows\\CurrentVersion\\run"},
    {IDS_NO_REGISTRY_ACCESS,
     "Sorry, this program is unable to access the system registry.   If you want \"Lumen "
     "Almanac\"  to start every time you start Windows, you  must allow write access to the "
     "registry, or  manually add a shortcut to Lumen in your Startup folder."},
    {IDS_REPORT_DATE_FORMAT, "%d %B %Y   %A"},
    {IDS_ANNUAL_FILE, "Annual.scd"},
    {IDS_YEAR_FILE_FORMAT, "Year%.4d.scd"},
    {IDS_GREET_MORNING, "|Good Morning|Top of the morning to you|The day is still young|"},
    {IDS_GREET_MIDDAY, "|Good Day|What a day|You will have quite a productive day today|"},
    {IDS_GREET_AFTERNOON,
     "|Good Afternoon|It's time for a nap|Let's keep the sunny side up and the greasy side "
     "down|"},
    {IDS_GREET_EVENING, "|Good Evening|It's getting late|All in all, a pleasant evening|"},
    {IDS_GREET_SAYINGS,
     "|Greetings|Salutations|Howdy|Make sure you understand all the details|There are some big "
     "changes ahead|Hello Again|Ahoy|Hey there|Welcome|Felicitous Salutations|Live long and "
     "prosper|Jolly Good|What it is|Fascinating|Stay focused|Hold the phone|It's a "
     "jamboree|Befuddled beyond belief|Breathe deep|Absolute bedlam|There's more to it than you "
     "think|Speak freely but succinctly|Joiedevivre|Try to appear as if you know what you're "
     "doing|Great Scott|Jumping jocosity|There is no time to dawdle|Stay alert|Strive for "
     "perspicuity|Holy Mackerel|Lumen almanac|Something odd is about to happen|Bravo|Believe "
     "it|Savoirfaire is everywhere|Exit, stage left|Boisterous, bald faced, balderdash|Mercy|It "
     "is time to make your decision|You will have company soon|You must call it as you see "
     "it|Make sure you examine every option. Don't be rash|You would feel more energetic if you "
     "ate healthier foods|You sure do spend a lot of time at the computer|Exercise makes you "
     "feel better|Sometimes how to is not as important as when to|"},
    {IDS_GREET_OCCASIONS,
     "|The weekend is almost here|Happy Holidays|Most people are asleep now|It's Monday "
     "again|Happy New Year|It's a bit on the early side|It's the start of a brand new month|"},
    {IDS_QUOTE_FILE_UNREADABLE,
     "The quotation file you selected cannot be read.  Please select a different file.  "},
    {IDS_UNTITLED_QUOTE_FILE, "Untitled Quotation File"},
    {IDS_NO_DAILY_QUOTES, "You have chosen not to display daily quotations."},
    {IDS_CANNOT_START_GENERATOR,
     "Cannot start the quotation generator.  Make sure the file Adagio.exe is present.  If "
     "not, try reinstalling Lumen Almanac again."},
    {IDS_LOCAL_TIME_FORMAT, "%I:%M %p  %a"},
    {IDS_TIME_ZONES_KEY, "Software\\Microsoft\\Windows\\CurrentVersion\\Time Zones"},
    {IDS_TIME_ZONES_KEY_NT, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones"},
    {IDS_INSUFFICIENT_RESOURCES,
     "Insufficient resources.  Shut down some applications and try again."},
    {IDS_CHOOSE_DIRECTORY, "Select a directory to store your personal notes"},
    {IDS_INFO_TEXT,
     "Lumen Almanac greets you each day with a short report: your notes for today and for "
     "this day in every year, reminders of the days ahead, the rising and setting of the Sun "
     "and the Moon for your home place, the phase of the Moon, and a quotation to start the "
     "day.\r\n\r\nWrite notes for any date on the Dates page, keep the places you care "
     "about on the Places page, and choose what the report shows on the Options page."},
    {IDS_NOTES_NOT_SAVED,
     "Your notes could not be saved to the file \"%s\".  Make sure the personal directory "
     "exists and that you may write to it, then choose Retry, or choose another directory "
     "for them; Cancel ends Lumen Almanac without saving these notes."},
    {IDS_NOTES_NOT_SAVED_NOW,
     "Your notes could not be saved to the file \"%s\".  Make sure the personal directory "
     "exists and that you may write to it, then choose Retry, or choose another directory "
     "for them; Cancel keeps them in Lumen Almanac for now, which tries again when it "
     "closes."},
    {IDS_CHOOSE_DIRECTORY_BUTTON, "&Choose Directory..."},
    {IDS_NOTES_NOT_ADOPTED, "Your notes could not be saved in \"%1\".\r\n\r\n%2"},
    {IDS_SAVE_TYPED_NOTES,
     "The notes you typed for %1 are not saved yet.  Save them before the dialog closes?"},
    {IDS_NOTES_DAY_NOT_SAVED,
     "Your notes could not be saved to the file \"%s\", so Lumen Almanac stays on this day.  "
     "Make sure the personal directory exists and that you may write to it."},
    {IDS_DIRECTORY_NOT_CHANGED,
     "Your notes could not be saved in \"%s\", so your personal directory stays there.  "
     "Make sure that directory may be written, then choose the new one again."},
    {IDS_NO_DAILY_QUOTATION_ITEM, "No Daily Quotation at Startup"},
    {IDS_QUOTE_FILE_FILTER, "Quotation files (*.day)|*.day|All files (*.*)|*.*||"},
    {IDS_SELECT_QUOTE_FILE, "Select Quotation File"},
    {IDS_TRY_AGAIN, "Try Again"},
    {IDS_GENERATOR_NAME, "Adagio"},
    {IDS_NOTES_FILE_DAMAGED,
     "The notes file \"%1\" could not be read, so Lumen Almanac showed no notes from it.  "
     "Its contents were kept as \"%2\" before your new notes were saved in its place; "
     "'lumen notes salvage' can recover its whole months."},
    {IDS_SETTINGS_UNREADABLE,
     "Your settings could not be read.\r\n\r\n%1\r\n\r\nLumen Almanac runs with its "
     "default settings this time and leaves that file as it is, so nothing in it is lost.  "
     "Notes are not saved until the settings can be read again."},
    {IDS_MOVE_NOTES,
     "The directory \"%2\" holds no notes yet.  Move your notes files from \"%1\" "
     "there?\r\n\r\nYes moves them, No starts with no notes in the new directory, and "
     "Cancel keeps the current one."},
    {IDS_PLACES_NOT_SAVED,
     "Your places could not be saved.\r\n\r\n%1\r\n\r\nChoose Retry once the settings "
     "may be written again; Cancel ends Lumen Almanac without saving these places."},
    {IDS_PLACE_NOT_SAVED_NOW,
     "Your place could not be saved.\r\n\r\n%1\r\n\r\nChoose Retry once the settings "
     "may be written again; Cancel keeps it in Lumen Almanac for now, which tries again "
     "when it closes."},
    {IDS_REPLACE_PLACE, "Replace the stored place '%1'?"},
    {IDS_OPTIONS_NOT_SAVED,
     "Your options could not be saved.\r\n\r\n%1\r\n\r\nChoose Retry once the settings "
     "may be written again; Cancel keeps them in Lumen Almanac for now, which tries again "
     "when it closes."},
    {IDS_NOTE_SHORTENED, "[... %s more bytes of this note are not shown here]"},
    {IDS_NOTE_NOT_EDITABLE,
     "[... %s more bytes not shown.  This note is longer than the 65,536 bytes Lumen Almanac "
     "edits, so it is shown read-only and kept as it is.]"},
    {IDS_NOTES_FILE_UNREADABLE,
     "The notes file \"%1\" cannot be read (%2), so Lumen Almanac shows no notes from it.  "
     "The file is left as it is."},
    {IDS_NOTES_FILE_RECOVER,
     "The notes file \"%1\" is damaged, so Lumen Almanac shows no notes from "
     "it.\r\n\r\nRecover the months that can still be read?  Yes shows them now and saves "
     "them in its place, keeping the damaged file beside it; No leaves the file as it is."},
    {IDS_NOTES_RECOVERED,
     "%1 of 12 months were recovered from \"%2\" and are shown now.  The damaged file is "
     "kept as \"%3\"."},
    {IDS_NOTES_NOT_RECOVERED, "Nothing was recovered from \"%1\": %2."},
    {IDS_QUOTE_FILE_MISSING,
     "The quotation file \"%1\" is missing, so the report shows no daily quotation.  Put "
     "it back, or choose another file on the Options page."},
    {IDS_QUOTE_FILE_BROKEN,
     "The quotation file \"%1\" cannot be read, so the report shows no daily quotation.  "
     "Choose another file on the Options page."},
    {IDS_QUOTE_FILE_MISSING_MARK, "%1 (missing)"},
    {IDS_NOTES_NOT_MOVED,
     "Your notes were not moved, and your personal directory stays \"%1\".\r\n\r\n%2"},
    {IDS_IMPORT_READING, "Reading \"%1\"..."},
    {IDS_IMPORT_WOULD_ADD,
     "This is what importing \"%1\" would do to your notes.  Press Import to import it."},
    {IDS_IMPORT_RUNNING, "Importing \"%1\"..."},
    {IDS_IMPORT_DONE, "\"%1\" was imported into your notes."},
    {IDS_IMPORT_FAILED, "\"%1\" cannot be imported:"},
    {IDS_IMPORT_NO_LUMEN,
     "The program that reads calendar files, %1, is missing.  Install Lumen Almanac again."},
    {IDS_IMPORT_CANCEL, "Cancel"},
    {IDS_IMPORT_CLOSE, "Close"},
    {IDS_ACCOUNT_TESTING, "Connecting to %1..."},
    {IDS_ACCOUNT_STORING, "Setting up the account at %1..."},
    {IDS_ACCOUNT_NO_URL, "Type the address of the calendar, or of its server."},
    {IDS_ACCOUNT_TIMED_OUT, "%1 did not answer within %2 seconds."},
    {IDS_ACCOUNT_NO_LUMEN,
     "The program that syncs calendars, %1, is missing.  Install Lumen Almanac again."},
    {IDS_ACCOUNT_FAILED, "The connection failed: %1"},
    {IDS_ACCOUNT_NOT_STORED, "Nothing was stored: %1"},
    {IDS_SYNC_DONE, "Synced %1"},
    {IDS_SYNC_FAILED, "Sync failed: %1"},
    {IDS_TIP_CLOSE, "\nClose Lumen Almanac"},
    {IDS_TIP_CLEAR, "\nClear the report and start again from today"},
    {IDS_TIP_MORE_INFO, "\nRead more about Lumen Almanac"},
    {IDS_TIP_HELP, "\nOpen the Lumen Almanac help"},
    {IDS_TIP_TODAY, "\nShow today on the calendar"},
    {IDS_TIP_NEW_PLACE, "\nName this position, give it a time zone and store it"},
    {IDS_TIP_REMOVE, "\nTake the selected file out of the list"},
    {IDS_TIP_CREATE, "\nStart Adagio to make a quotation file"},
    {IDS_TIP_ADD, "\nAdd a quotation file to the list"},
};

// The count is the array's byte size divided by one entry's, so an entry added to kStrings is
// counted with no other edit. The array has static storage, so it lives as long as the table.
const CStringTable kTable(kStrings, sizeof kStrings / sizeof kStrings[0]);

}  // namespace

// Returns a reference to the one namespace-scope table, so every caller shares the same object for
// the whole run.
const CStringTable& OrreryStringTable() { return kTable; }
