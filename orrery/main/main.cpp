// Orrery: --help and --version, the day-number check and the display check
// first, then the windows and the message loop.
#include "common/program_info.h"
#include "common/version.h"
#include "orrery/main/scd_app.h"
#include "platform/ui/placement.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const ProgramInfo kOrrery = {
    "Orrery",
    "[DAY | FILE]",
    "personal day planner: today's report, notes, places and quotations",
    "Orrery shows a report for today: a greeting, today's notes and the annual notes\n"
    "of this day (birthdays, holidays), reminders of flagged notes of the next five\n"
    "days, sunrise and sunset, moonrise and moonset and the Moon's phase at home, and\n"
    "a quotation of the day. Beside the report it offers a calendar to read and write\n"
    "notes for any date, a world map with five places and their time zones, and\n"
    "options, among them starting at logon.\n"
    "\n"
    "One Orrery runs for each user: a later start brings the first to the front, and\n"
    "hands it the calendar file it was given.\n"
    "\n"
    "Orrery needs a graphical session (X11 or Wayland). In a terminal, 'lumen report'\n"
    "prints the same report.\n",
    {
        {"DAY", "a day of the year, 1 to 366, as the entry that starts Orrery at logon each"},
        {"", "day gives it: Orrery ends at once when DAY is today's, else it opens and"},
        {"", "the entry is given today's"},
        {"FILE", "an iCalendar file (.ics): Orrery lists what importing it would add to the"},
        {"", "notes and, on Import, adds it (through 'lumen import ical')"},
        {"--help", "print this help and end"},
        {"--version", "print the version and end"},
    },
    "Orrery needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "'lumen report' shows the report in a terminal.",
};

}  // namespace

int main(int argc, char** argv) {
  if (const int status = HandleInfoOption(kOrrery, argc, argv, LUMEN_VERSION); status >= 0)
    return status;
  CScdApp app;
  // A calendar file (the menu entry's %f), else an optional day number.
  const std::string calendarFile =
      CScdApp::CalendarFileArgument(std::vector<std::string>(argv + 1, argv + argc));
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
  if (calendarFile.empty() && !app.CheckDayNumber(commandLine, CDateTime::GetCurrentTime()))
    return 0;
  // Qt would abort without a platform to show the window on.
  if (!HasGraphicalSession()) {
    std::fprintf(stderr, "%s\n", kOrrery.noDisplay);
    return 1;
  }

  QApplication qt(argc, argv);
  const QString file = QFile::decodeName(QByteArray::fromStdString(calendarFile));
  // One Orrery per user: a second start brings the first to the front and
  // hands it the calendar file.
  if (!app.ClaimInstance(file)) return 0;
  if (!app.InitWindows(CDateTime::GetCurrentTime(), SW_SHOWNORMAL)) return app.ExitInstance(1);
  // The calendar file once the window shows.
  if (!file.isEmpty()) QTimer::singleShot(0, &qt, [&app, file] { app.OpenCalendarFile(file); });
  const int code = QApplication::exec();
  return app.ExitInstance(code);
}
