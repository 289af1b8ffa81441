/*
 * Builds the table of every lumen command that main dispatches and lists: each entry gives the
 * name typed on the command line (possibly two words, as "notes set"), the synopsis, a one-line
 * summary, the help text and the function that runs it. The last field marks the commands that
 * read or write the settings; entries that leave it out take the default false. The help texts are
 * adjacent string literals joined by the compiler, each line ending in a newline, and describe
 * behaviour implemented in the command files, so a change to a command's options or limits belongs
 * here as well.
 */
#include "lumen/commands.h"

// A function-local static, built once on first call and kept for the rest of the program, so every
// caller shares the same vector; entries appear in the order of the command list.
const std::vector<Command>& AllCommands() {
  // The flag is true for report, notes, notes set, export ical, import ical, the three sync
  // commands, places, places set and both reg commands; sky, quote, generate, zones and notes
  // salvage take the default false, so main runs them even while a settings file cannot be used.
  static const std::vector<Command> commands = {
      {"report", "[--now \"YYYY-MM-DD HH:MM:SS\"]",
       "Print the day's report, as Orrery shows it first.",
       "Options:\n"
       "  --now \"YYYY-MM-DD HH:MM:SS\"  the moment of the report (default: now)\n"
       "\n"
       "A notes file that cannot be read (a folder or a pipe in its place, or a\n"
       "file the user may not read) shows no notes and is named on standard error.\n"
       "\n"
       "On a terminal, control characters in the texts are shown, not obeyed:\n"
       "ESC as ^[, other controls but tab and line feed as ^ and a letter, DEL as\n"
       "^? and the C1 controls (U+0080 to U+009F) as U+FFFD.\n",
       RunReport, true},
      {"sky", "--lat DEG --lon DEG [--bias MIN | --zone KEY] [--date YYYY-MM-DD]",
       "Print sunrise and sunset, moonrise and moonset and the Moon's phase.",
       "Options:\n"
       "  --lat DEG          latitude, -90 to 90, north positive\n"
       "  --lon DEG          longitude, -180 to 180, east positive\n"
       "  --bias MIN         minutes to add to local time to get UTC\n"
       "  --zone KEY         a zone of 'lumen zones', for the date at 12:00\n"
       "                     (with neither: the whole-hour zone of the longitude)\n"
       "  --date YYYY-MM-DD  the date (default: today)\n",
       RunSky},
      {"quote", "FILE [--date YYYY-MM-DD] [--info]",
       "Print the day's quotation of a quotation file.",
       "Options:\n"
       "  --date YYYY-MM-DD  the date (default: today)\n"
       "  --info             print the file's title, subtitle and cycle length instead\n"
       "\n"
       "On a terminal, control characters in the texts are shown, not obeyed:\n"
       "ESC as ^[, other controls but tab and line feed as ^ and a letter, DEL as\n"
       "^? and the C1 controls (U+0080 to U+009F) as U+FFFD.\n",
       RunQuote},
      {"generate", "SOURCE [--new]",
       "Generate the quotation file (.day) beside a quotation source.",
       "Options:\n"
       "  --new  create the empty source first when SOURCE does not exist\n"
       "\n"
       "The source must be UTF-8 text: another encoding (such as Latin-1) is\n"
       "refused, naming the first line that is not UTF-8. A marker that appears\n"
       "twice or out of order, and a text too long to fit before the next marker\n"
       "(4,096 bytes with the marker), are refused with their line. A source\n"
       "without any quotation generates, with a warning on standard error.\n",
       RunGenerate},
      {"zones", "[--date YYYY-MM-DD]",
       "List the time zones: key, display text, name and bias for the date, tab-separated.",
       "Options:\n"
       "  --date YYYY-MM-DD  the date (default: today)\n",
       RunZones},
      {"notes", "[--date YYYY-MM-DD]",
       "Print the notes of a date: dated, annual, remind flag and advance reminders.",
       "Options:\n"
       "  --date YYYY-MM-DD  the date (default: today)\n"
       "\n"
       "A notes file that cannot be read (a folder or a pipe in its place, or a\n"
       "file the user may not read) shows no notes and is named on standard error.\n"
       "\n"
       "On a terminal, control characters in the texts are shown, not obeyed:\n"
       "ESC as ^[, other controls but tab and line feed as ^ and a letter, DEL as\n"
       "^? and the C1 controls (U+0080 to U+009F) as U+FFFD.\n",
       RunNotes, true},
      {"notes set", "--date YYYY-MM-DD [--dated TEXT] [--annual TEXT] [--remind 0|1]",
       "Change the notes of a date and save them.",
       "Options:\n"
       "  --date YYYY-MM-DD  the date\n"
       "  --dated TEXT       the note for this date only (\"\" removes it)\n"
       "  --annual TEXT      the note for this day in every year (\"\" removes it)\n"
       "  --remind 0|1       remind of the notes in the five days before\n"
       "\n"
       "A note holds at most 65,536 bytes (64 KiB) once its line breaks are CR LF;\n"
       "a longer TEXT is refused and nothing is written.\n",
       RunNotesSet, true},
      {"notes salvage", "FILE OUT",
       "Recover the whole months of a damaged notes file into a new one.",
       "Reads the months of FILE (a year file or the annual file) one after another\n"
       "and writes every month that still reads completely into OUT, a new notes\n"
       "file (an existing OUT is never replaced); the other months are empty there.\n"
       "It prints which months were recovered.\n"
       "\n"
       "What cannot be recovered:\n"
       "  - the month where the damage is and every month after it: the months are\n"
       "    stored one after another without an index, so nothing past the first\n"
       "    break can be found;\n"
       "  - texts of a month that are wrong but still well-formed: such a month\n"
       "    reads completely and is copied as it is.\n"
       "\n"
       "Exit status 0 when FILE could be read at all, 1 when it or OUT could not.\n",
       RunNotesSalvage},
      {"export ical", "[--from YYYY-MM-DD] [--to YYYY-MM-DD] [--calendar-id ID] [FILE]",
       "Write the notes as an iCalendar file for other calendar programs.",
       "Options:\n"
       "  --from YYYY-MM-DD  the first day of dated notes (default: 1 January of the\n"
       "                     first year that has a notes file, or of this year)\n"
       "  --to YYYY-MM-DD    the last day (default: 31 December of the last such year)\n"
       "  --calendar-id ID   the calendar identifier the UIDs are made from (1 to 64\n"
       "                     letters, digits, '.', '_' or '-'), kept for later exports\n"
       "\n"
       "FILE is the file to write (default, or '-': standard output). It is\n"
       "replaced whole, never left half written.\n"
       "\n"
       "Each day's dated notes become an all-day event, its first line the summary\n"
       "and the whole text the description. Annual notes become all-day events that\n"
       "repeat every year, from their day in the first year exported (29 February\n"
       "in leap years only). A day with the remind flag gets an alarm five days\n"
       "before; an annual note flagged in one year only gets, on its yearly event,\n"
       "an alarm at that time of that year.\n"
       "\n"
       "The UIDs are made from the calendar identifier, the date and the kind of\n"
       "note: ID-YYYYMMDD-dated@lumen-almanac.example and\n"
       "ID-MMDD-annual@lumen-almanac.example. The identifier is 'notes' on every\n"
       "machine unless one was given (or an earlier version stored one), so the\n"
       "same note has the same UID on each of the user's machines, and a calendar\n"
       "that imports a newer export updates its events instead of doubling them.\n"
       "To share notes with a machine that has another identifier, give that one\n"
       "with --calendar-id.\n"
       "Texts are written in UTF-8.\n",
       RunExportICal, true},
      {"import ical", "FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--replace] [--dry-run]",
       "Add the events of an iCalendar file to the notes.",
       "Options:\n"
       "  --from YYYY-MM-DD  the first day repeating events are added on (default:\n"
       "                     today)\n"
       "  --to YYYY-MM-DD    the last such day (default: twelve months after --from's\n"
       "                     default, today)\n"
       "  --replace          FILE is the whole calendar: the lines of events that\n"
       "                     were imported from it before and are gone from it\n"
       "                     now are removed\n"
       "  --dry-run          print what would be done and write nothing\n"
       "\n"
       "FILE is an iCalendar file (.ics), '-' for standard input. What becomes of\n"
       "its events:\n"
       "  - an all-day event: a line in the dated notes of its day (of each of its\n"
       "    days); its description when that begins with the summary, else the\n"
       "    summary, with its place (LOCATION) and description as further lines\n"
       "    indented under it;\n"
       "  - an event at a time of day: the line \"HH:MM-HH:MM summary\" (its start\n"
       "    and, when it ends within a day, its end) in the dated notes, in local\n"
       "    time through the time zone the event names, with its place and\n"
       "    description as further lines. A time that a change to summer time\n"
       "    skips is read with the offset before the change (02:30 is 03:30);\n"
       "  - an event that repeats every year on its day, forever (a birthday): a\n"
       "    line in the annual notes, with its time when it has one;\n"
       "  - any other repeating event (RRULE, RDATE): a line for each occurrence\n"
       "    from --from to --to, less those EXDATE removes; a changed occurrence\n"
       "    (RECURRENCE-ID) takes the place of its occurrence, a cancelled one\n"
       "    removes it. The number of occurrences of each is listed. One event\n"
       "    gives at most 5000 occurrences and a file at most 100000, and the\n"
       "    rules of a file take at most 1000000 steps; an event past these is\n"
       "    listed as skipped, the limit named;\n"
       "  - an alarm 12 hours or more before an event (at a date and time, or\n"
       "    before its start or end): the day's remind flag;\n"
       "  - cancelled events, days that do not exist (29 February of a common\n"
       "    year), dates outside the years 100 to 9999, to-dos, journal entries\n"
       "    and other entries that are no events: listed as skipped, with why;\n"
       "  - an event in a time zone that is neither defined in the file by yearly\n"
       "    rules nor a zone of the system (\"Europe/Berlin\") or of Windows\n"
       "    (\"W. Europe Standard Time\"): listed as skipped. A time zone's name is\n"
       "    never opened as a path.\n"
       "\n"
       "Notes already there are kept: a line is added on a line of its own, and\n"
       "not at all when the day holds it already, so importing the same file again\n"
       "changes nothing. Each import remembers, by event (UID, and occurrence of a\n"
       "series), the lines it left on each day, in the file Imported.txt beside\n"
       "the notes. Importing a newer version of an event then puts its new line in\n"
       "the place of the old; an occurrence that the series no longer has within\n"
       "--from and --to, or a cancelled event, has its line removed; an event gone\n"
       "from FILE has its lines removed with --replace only. A line the user\n"
       "changed or removed since it was imported is left as it is, never removed\n"
       "or added again, and is listed.\n"
       "\n"
       "The notes of each year are saved once, merged with what another program\n"
       "saved meanwhile. A day's notes hold at most 64 KiB: an event whose line\n"
       "would make them longer changes nothing and is listed as skipped.\n"
       "\n"
       "Limits: FILE must be a regular file (not a pipe or a device; '-' reads\n"
       "standard input) of at most 32 MiB, with at most 1000000 lines, none\n"
       "longer than 1 MiB, 200000 components (events, alarms, time zones) and\n"
       "20000 repeat rules (RRULE, EXRULE); its time zones may hold 32 rules and\n"
       "change their offset 100000 times. A file past a limit is refused whole,\n"
       "with the limit named. On a terminal, the texts of the file are shown\n"
       "with their control characters made visible.\n",
       RunImportICal, true},
      {"sync setup",
       "URL [--user NAME] [--calendar NAME] [--password-command CMD] [--insecure-http] "
       "[--check]",
       "Set up the CalDAV calendar that 'lumen sync' keeps the notes in step with.",
       "Options:\n"
       "  --user NAME              the user name on the server\n"
       "  --calendar NAME          the calendar's display name (default: the first\n"
       "                           calendar that takes events)\n"
       "  --password-command CMD   a command (run by /bin/sh) whose first output line is\n"
       "                           the password, for machines without a keyring\n"
       "  --insecure-http          allow http:// to other than a loopback address\n"
       "  --check                  find the calendar and store nothing\n"
       "\n"
       "URL is a calendar collection or the server's address; from the server's\n"
       "address the calendar is found through /.well-known/caldav, the user's\n"
       "principal and calendar home. The password is read without echo from the\n"
       "terminal (or a line of standard input) and kept in the desktop's Secret\n"
       "Service (GNOME Keyring, KWallet, KeePassXC); it is never written to the\n"
       "settings or printed. The account is stored in the settings (Sync).\n",
       RunSyncSetup, true},
      {"sync", "[--dry-run]", "Sync the notes both ways with the CalDAV calendar.",
       "Options:\n"
       "  --dry-run  print what would be sent, received, removed and merged, and\n"
       "             write nothing\n"
       "\n"
       "Each day's dated notes are one all-day event on the server and each annual\n"
       "note a yearly event, with the UIDs and texts of 'lumen export ical'; the\n"
       "remind flag is an alarm. Events of other calendar programs come into the\n"
       "notes as 'lumen import ical' adds them; a changed or deleted event replaces\n"
       "or removes exactly the lines it gave, and those lines are never sent back.\n"
       "A day changed on both sides since the last sync is merged line by line\n"
       "against the text last synced: nothing either side wrote is lost.\n"
       "\n"
       "What the sync remembers (the calendar, each event's ETag, the text last\n"
       "synced of each day, the lines others' events gave) is in Sync.txt beside\n"
       "the notes, written after the notes. A sync with nothing to do makes one\n"
       "request and writes no file.\n"
       "\n"
       "Exit status 0 on success, 1 when the sync failed (the message names what:\n"
       "server unreachable, 401, 403, 404, 412, TLS), 2 on bad usage.\n",
       RunSync, true},
      {"sync status", "", "Show the calendar account, the last sync and pending local changes.", "",
       RunSyncStatus, true},
      {"places", "", "List the five places (0 is Home), tab-separated.", "", RunPlaces, true},
      {"places set", "N --name NAME --lat DEG --lon DEG [--zone KEY]",
       "Store place N (0 for Home, 1 to 4).",
       "Options:\n"
       "  --name NAME  at most 31 characters\n"
       "  --lat DEG    latitude, -90 to 90, north positive\n"
       "  --lon DEG    longitude, -180 to 180, east positive\n"
       "  --zone KEY   a zone of 'lumen zones' (default: none, the longitude's zone)\n",
       RunPlacesSet, true},
      {"reg export", "[KEY]", "Print the settings in the regedit text format.",
       "KEY is a key such as \"HKEY_CURRENT_USER\\Software\" (default: both hives).\n"
       "Read-only keys served by the system, such as the time zones, are left out\n"
       "unless KEY names them.\n",
       RunRegExport, true},
      {"reg import", "FILE", "Read settings from a regedit text file ('-' for standard input).",
       "The whole file is checked first: a malformed file changes nothing.\n"
       "Read-only keys served by the system are never changed.\n"
       "The Run entry (HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run)\n"
       "may only start Orrery itself: the Orrery installed beside lumen, alone or\n"
       "followed by a day number. A file that sets it to anything else is refused.\n"
       "Keys may lie at most 512 levels deep.\n",
       RunRegImport, true},
  };
  // The reference stays valid for the program's lifetime, since the vector is static.
  return commands;
}
