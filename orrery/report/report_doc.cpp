/*
 * Composes the daily report from the sources it owns: greeting, notes store, quotation list and
 * Sun and Moon. It also holds four on/off options kept in the per-user "Options" section, the
 * report date and the current location. Compose records which name and note texts it showed, and
 * NeedsRebuild compares the sources against them to say the report is stale. m_placeOrDateChanged
 * is set by location or date changes and cleared by SkySection. SaveSettings writes every source's
 * pending changes and reports the first failure.
 */
#include "orrery/report/report_doc.h"

#include "orrery/report/shown_note.h"
#include "orrery/res/resource.h"
#include "orrery/sky/time_zones.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/winapp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kCrLf = "\r\n";

// Two decimals; values far outside any coordinate in exponent form, so the
// text stays short whatever a hand-edited registry holds.
std::string Coordinate(float value) {
  char text[32];
  const double v = value;
  // Values of 1e6 or more in magnitude use exponent form, which keeps the text short: 51.5 becomes
  // "51.50" and 3e7 becomes "3.00e+07".
  std::snprintf(text, sizeof text, std::isfinite(v) && std::fabs(v) >= 1e6 ? "%.2e" : "%.2f", v);
  return text;
}

}  // namespace

CReportDoc::CReportDoc(CLocationStore* locations)
    : m_reportDate(CDateTime::GetCurrentTime()),
      m_location(locations ? locations->GetHome() : LocationRecord()),
      m_locations(locations) {
  // The setters used by LoadOptions and ResetToToday raise the change flags, so these three lines
  // clear them and a fresh report starts unchanged.
  LoadOptions();
  ResetToToday();
  m_changed = false;
  m_optionsUnsaved = false;
  m_placeOrDateChanged = false;
}

CReportDoc::~CReportDoc() {
  if (m_optionsUnsaved) SaveOptions();
}

void CReportDoc::SetOption(int& field, int value) {
  // Only a different value marks the report changed and the options unsaved.
  if (value != field) m_changed = m_optionsUnsaved = true;
  field = value;
}

void CReportDoc::LoadOptions() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // The current value is the default, so a missing entry leaves the option as it is.
  SetGreet(app->GetProfileInt(kOptions, "Greet", m_greet));
  SetSun(app->GetProfileInt(kOptions, "Sun", m_sun));
  SetMoon(app->GetProfileInt(kOptions, "Moon", m_moon));
  SetPhase(app->GetProfileInt(kOptions, "Phase", m_phase));
}

bool CReportDoc::SaveOptions() {
  CWinApp* app = AfxGetApp();
  const bool written = app && app->WriteProfileInt(kOptions, "Sun", m_sun) &&
                       app->WriteProfileInt(kOptions, "Moon", m_moon) &&
                       app->WriteProfileInt(kOptions, "Phase", m_phase) &&
                       app->WriteProfileInt(kOptions, "Greet", m_greet);
  // The unsaved flag clears only when all four writes succeed.
  if (written) m_optionsUnsaved = false;
  return written;
}

bool CReportDoc::SaveSettings(std::string* error) {
  bool all = true;
  // Only the first failure sets *error, and later failures leave that text as it is.
  auto check = [&](bool written) {
    if (written || !all) return;
    all = false;
    if (error) {
      *error = RegLastErrorText();
      if (error->empty()) *error = "the settings refused the change";
    }
  };
  // Each source is saved even after an earlier one failed.
  if (m_optionsUnsaved) check(SaveOptions());
  check(m_greeting.SaveName());
  if (m_quotes.IsModified()) check(m_quotes.Save());
  check(m_notes.SavePath());
  return all;
}

std::string CReportDoc::Compose() {
  std::string head;
  if (m_greet) head = m_greeting.GetGreeting();
  // The name is recorded even when the greeting is off, so that NeedsRebuild can compare against
  // it.
  m_nameShown = m_greeting.GetName();

  // When the notes store cannot move to today, no notes are shown and the shown texts are recorded
  // as empty.
  const bool today = MoveNotesToNow();
  std::string body;
  m_datedShown = today ? m_notes.GetDatedText() : std::string();
  if (!m_datedShown.empty()) body = ShownNote(m_datedShown) + kCrLf;
  m_annualShown = today ? m_notes.GetAnnualText() : std::string();
  if (!m_annualShown.empty()) body += ShownNote(m_annualShown) + kCrLf;
  const std::string reminders = today ? m_notes.GetReminders() : std::string();
  if (!reminders.empty()) body += ShownNote(reminders) + kCrLf;
  if (!body.empty()) body += kCrLf;

  // The sky lines come without the date and place header.
  head += body + SkySection(false);

  // The quotation follows the current date, not the report date.
  m_quotes.SetDate(CDateTime::GetCurrentTime());
  const std::string quote = m_quotes.GetDailyQuote();
  if (!quote.empty()) head += quote + kCrLf + kCrLf;
  return head;
}

bool CReportDoc::IsToday(const CDateTime& date) const {
  const CDateTime now = CDateTime::GetCurrentTime();
  // Compares only the year and day of year, ignoring the time of day.
  return date.GetYear() == now.GetYear() && date.GetDayOfYear() == now.GetDayOfYear();
}

std::string CReportDoc::SkySection(bool withHeader) {
  const std::string zone = ResolveZone(m_location, m_reportDate);
  const bool home = m_locations && m_locations->IsHome(m_location);

  std::string format = LoadString(IDS_REPORT_DATE_FORMAT);
  if (format.empty()) format = "%d %B %Y   %A";
  std::string head = m_reportDate.Format(format.c_str()) + " - " +
                     std::string(m_location.name, strnlen(m_location.name, sizeof m_location.name));
  if (home)
    head += "  (Home Location)";
  else
    head += " Position: (" + Coordinate(m_location.latitude) + ", " +
            Coordinate(m_location.longitude) + ")";
  head += kCrLf;
  head += "TimeZone: " + zone + kCrLf;

  if (withHeader) {
    m_placeOrDateChanged = false;
  } else {
    // Without a header, the header text is dropped. The flag clears only for Home on today, so
    // another place or date stays flagged for the Report page.
    head.clear();
    if (home && IsToday(m_reportDate)) m_placeOrDateChanged = false;
  }

  m_sunMoon.SetDate(m_reportDate);
  m_sunMoon.SetPlace(m_location);
  std::string sky;
  if (m_sun) sky += m_sunMoon.SunText() + kCrLf;
  if (m_moon) sky += m_sunMoon.MoonText() + kCrLf;
  if (m_phase) sky += m_sunMoon.PhaseText() + kCrLf;
  if (!sky.empty()) head += sky + kCrLf;

  // Options still pending are written while the report is built.
  if (m_optionsUnsaved) SaveOptions();
  m_changed = false;
  return head;
}

bool CReportDoc::NeedsRebuild() {
  if (m_greeting.GetName() != m_nameShown) m_changed = true;
  if (m_quotes.IsModified()) m_changed = true;
  const bool today = MoveNotesToNow();
  // Compares against the texts recorded by Compose, using the same rule that an unmoved store
  // shows nothing.
  if ((today ? m_notes.GetDatedText() : std::string()) != m_datedShown ||
      (today ? m_notes.GetAnnualText() : std::string()) != m_annualShown)
    m_changed = true;
  return m_changed;
}

bool CReportDoc::MoveNotesToNow() {
  const CDateTime now = CDateTime::GetCurrentTime();
  m_notes.SetDate(now);
  // The store may stay in another year, and equality with now tells whether the move happened.
  return m_notes.GetDate() == now;
}

void CReportDoc::ResetToToday() {
  m_reportDate = CDateTime::GetCurrentTime();
  if (m_locations) SetCurrentLocation(m_locations->GetHome());
}

void CReportDoc::SetCurrentLocation(const LocationRecord& record) {
  // Zone name and key are copied together when the keys differ. All comparisons use the fixed
  // field sizes.
  if (std::strncmp(record.zoneKey, m_location.zoneKey, sizeof record.zoneKey) != 0) {
    std::memcpy(m_location.zoneName, record.zoneName, sizeof record.zoneName);
    std::memcpy(m_location.zoneKey, record.zoneKey, sizeof record.zoneKey);
    m_placeOrDateChanged = true;
  }
  if (std::strncmp(record.name, m_location.name, sizeof record.name) != 0) {
    std::memcpy(m_location.name, record.name, sizeof record.name);
    m_placeOrDateChanged = true;
  }
  if (record.latitude != m_location.latitude) {
    m_location.latitude = record.latitude;
    m_placeOrDateChanged = true;
  }
  if (record.longitude != m_location.longitude) {
    m_location.longitude = record.longitude;
    m_placeOrDateChanged = true;
  }
}

void CReportDoc::SetReportDate(int month, int day, int year) {
  // The same date returns early, leaving the flag and the stored time untouched.
  if (month == m_reportDate.GetMonth() && day == m_reportDate.GetDay() &&
      year == m_reportDate.GetYear())
    return;
  const CDateTime date(year, month, day, 12, 0, 0);
  if (!date.IsValid()) return;
  m_reportDate = date;
  m_placeOrDateChanged = true;
}
