/*
 * Fills an ICalExport from the notes and writes it out as iCalendar text with libical.
 * AddYearNotes is called once per year and collects the dated notes, plus the days flagged in a
 * year that have only an annual note. AddAnnualNotes collects the annual notes once.
 * WriteICalendar builds one calendar: each annual note becomes a yearly all-day event carrying
 * absolute alarms for its flagged years, and each dated note becomes a single all-day event. UIDs
 * are built from the profile id, the date and the kind, so exporting the same notes again gives
 * the same UIDs.
 */
#include "lumen/ical/ical_export.h"

#include "lumen/ical/ical_text.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <libical/ical.h>
#include <memory>

namespace {

constexpr const char* kUidDomain = "@lumen-almanac.example";
constexpr int kRemindDays = 5;

// Starting from libical's null date gives a date with no time of day, so DTSTART is written as an
// all-day date.
icaltimetype DateValue(int year, int month, int day) {
  icaltimetype t = icaltime_null_date();
  t.year = year;
  t.month = month;
  t.day = day;
  return t;
}

icaltimetype DateValue(const CDateTime& date) {
  return DateValue(date.GetYear(), date.GetMonth(), date.GetDay());
}

// The summary, the description, and the alarm when flagged.
void AddTexts(icalcomponent* event, const std::string& note, bool remind) {
  const std::string text = NoteToICalText(note);
  const std::string summary = FirstLine(text);
  icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
  icalcomponent_add_property(event, icalproperty_new_description(text.c_str()));
  if (!remind) return;
  icalcomponent* alarm = icalcomponent_new_valarm();
  icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
  // A relative trigger: the null duration, made negative with kRemindDays days, fires five days
  // before DTSTART, so a 6 March event alarms on 1 March.
  icaltriggertype trigger = icaltriggertype_from_int(0);
  trigger.duration = icaldurationtype_null_duration();
  trigger.duration.is_neg = 1;
  trigger.duration.days = kRemindDays;
  icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
  icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
  icalcomponent_add_component(event, alarm);
}

icalcomponent* NewEvent(const std::string& uid, icaltimetype stamp, icaltimetype start) {
  icalcomponent* event = icalcomponent_new_vevent();
  icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
  icalcomponent_add_property(event, icalproperty_new_dtstart(start));
  // TRANSPARENT keeps the notes from marking the user's time as busy.
  icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  return event;
}

bool HasText(const std::string& text) { return !FirstLine(text).empty(); }

// An alarm at local midnight five days before date, as a time in UTC.
void AddAlarmBefore(icalcomponent* event, const CDateTime& date, const std::string& summary) {
  // mktime folds a day below 1 into the month before: 3 March 2025 gives tm_mday -2, which becomes
  // 26 February. tm_isdst -1 lets the C library pick summer or winter time for that midnight.
  std::tm tm{};
  tm.tm_year = date.GetYear() - 1900;
  tm.tm_mon = date.GetMonth() - 1;
  tm.tm_mday = date.GetDay() - kRemindDays;
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  if (when == static_cast<std::time_t>(-1)) return;
  icalcomponent* alarm = icalcomponent_new_valarm();
  icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
  icaltriggertype trigger = icaltriggertype_from_int(0);
  // The local midnight is written as a UTC time, so this trigger stays fixed while the yearly
  // event repeats.
  trigger.time = icaltime_from_timet_with_zone(when, 0, icaltimezone_get_utc_timezone());
  icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
  icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
  icalcomponent_add_component(event, alarm);
}

}  // namespace

// Month records are read by a zero-based index. Days past a month's end (31 April) and days
// outside from..to are skipped. A day's own text wins; a flagged day with no dated text but with
// annual text is kept only as a reminder date for that annual note.
void AddYearNotes(ICalExport& notes, int year, const CUseNote& dated, const CUseNote& annual,
                  const CDateTime& from, const CDateTime& to) {
  for (int month = 1; month <= 12; ++month) {
    const CMonth& d = dated.GetMonthRecord(month - 1);
    const CMonth& a = annual.GetMonthRecord(month - 1);
    for (int day = 1; day <= CMonth::kDays; ++day) {
      const CDateTime date(year, month, day);
      if (!date.IsValid() || date < from || date > to) continue;
      const bool flagged = d.GetDayValue(day) != 0;
      if (HasText(d.GetDayText(day)))
        notes.dated.push_back({date, d.GetDayText(day), flagged});
      else if (flagged && HasText(a.GetDayText(day)))
        notes.annualReminders.push_back(date);
    }
  }
}

void AddAnnualNotes(ICalExport& notes, const CUseNote& annual) {
  for (int month = 1; month <= 12; ++month) {
    const CMonth& a = annual.GetMonthRecord(month - 1);
    // 2000 is a leap year, so 29 February passes the check and an annual note on that day is kept.
    for (int day = 1; day <= CMonth::kDays; ++day)
      if (CDateTime(2000, month, day).IsValid() && HasText(a.GetDayText(day)))
        notes.annual.push_back({month, day, a.GetDayText(day), a.GetDayValue(day) != 0});
  }
}

std::string DatedUid(const std::string& profileId, const CDateTime& date) {
  return profileId + "-" + date.Format("%Y%m%d") + "-dated" + kUidDomain;
}

std::string AnnualUid(const std::string& profileId, int month, int day) {
  char monthDay[8];
  // Each part is cut to two digits so "%02d%02d" fits the buffer: month 3 and day 7 give "0307".
  std::snprintf(monthDay, sizeof monthDay, "%02d%02d", month % 100, day % 100);
  return profileId + "-" + monthDay + "-annual" + kUidDomain;
}

std::string WriteICalendar(const ICalExport& notes, const std::string& profileId,
                           const std::string& product, std::time_t stamp) {
  // The calendar owns every component added to it, so freeing it through the unique_ptr frees all
  // events and alarms on every return path.
  std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> calendar(icalcomponent_new_vcalendar(),
                                                                    icalcomponent_free);
  icalcomponent* cal = calendar.get();
  icalcomponent_add_property(cal, icalproperty_new_prodid(product.c_str()));
  icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));
  const icaltimetype dtstamp =
      icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());

  for (const ICalExport::Annual& a : notes.annual) {
    int year = notes.firstYear;
    // An annual note of 29 February starts in the first leap year from firstYear (2001 gives
    // 2004), so its DTSTART is a real date.
    if (a.month == 2 && a.day == 29)
      while (!IsLeapYear(year)) ++year;
    const std::string uid = AnnualUid(profileId, a.month, a.day);
    icalcomponent* event = NewEvent(uid, dtstamp, DateValue(year, a.month, a.day));
    icalrecurrencetype yearly;
    icalrecurrencetype_clear(&yearly);
    yearly.freq = ICAL_YEARLY_RECURRENCE;
    icalcomponent_add_property(event, icalproperty_new_rrule(yearly));
    AddTexts(event, a.text, a.remind);
    icalcomponent_add_component(cal, event);
    // A year's own flag: an alarm at a fixed time five days before that
    // year's day, on the yearly event itself, which every calendar shows as
    // one event.
    for (const CDateTime& date : notes.annualReminders)
      if (date.GetMonth() == a.month && date.GetDay() == a.day && date.GetYear() >= year)
        AddAlarmBefore(event, date, FirstLine(NoteToICalText(a.text)));
  }
  for (const ICalExport::Dated& d : notes.dated) {
    icalcomponent* event = NewEvent(DatedUid(profileId, d.date), dtstamp, DateValue(d.date));
    AddTexts(event, d.text, d.remind);
    icalcomponent_add_component(cal, event);
  }
  // The _r variant returns a buffer the caller owns; it is freed once copied, and a null result
  // gives an empty string.
  char* text = icalcomponent_as_ical_string_r(cal);
  std::string result = text ? text : "";
  icalmemory_free_buffer(text);
  return result;
}
