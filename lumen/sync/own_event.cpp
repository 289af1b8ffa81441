/*
 * Parses an iCalendar text with libical, picks the VEVENT, and joins its summary and description
 * into one note text. It then sets the remind flag from the alarms' relative triggers. The
 * unique_ptr frees the parsed tree on every return.
 */
#include "lumen/sync/own_event.h"

#include "lumen/ical/ical_text.h"

#include <libical/ical.h>
#include <memory>

namespace {

// 12 hours in seconds: an alarm at least this far before the event counts as a reminder.
constexpr int kRemindSeconds = 12 * 3600;

std::string Property(icalcomponent* event, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(event, kind);
  const char* value = p ? icalproperty_get_value_as_string(p) : nullptr;
  if (!p || !value) return {};
  icalvalue* v = icalproperty_get_value(p);
  // TEXT values come through icalvalue_get_text, and other kinds through their string form. A
  // missing property or value gives "".
  const char* text = v && icalvalue_isa(v) == ICAL_TEXT_VALUE ? icalvalue_get_text(v) : value;
  return ICalTextToNote(text ? text : "");
}

}  // namespace

bool ReadOwnEvent(const std::string& data, std::string* text, bool* remind) {
  std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(
      icalparser_parse_string(data.c_str()), icalcomponent_free);
  if (!root) return false;
  icalcomponent* event = icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT
                             ? root.get()
                             : icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
  if (!event) return false;
  const std::string summary = Property(event, ICAL_SUMMARY_PROPERTY);
  const std::string description = Property(event, ICAL_DESCRIPTION_PROPERTY);
  if (description.empty() || summary.empty()) {
    *text = description.empty() ? summary : description;
  } else if (description.rfind(summary, 0) == 0) {
    *text = description;
  } else {
    // Example: summary "Trip" and description "Travel\r\nbags" give "Trip\r\nbags". With no CRLF,
    // only the summary remains.
    const size_t rest = description.find("\r\n");
    *text = summary + (rest == std::string::npos ? "" : description.substr(rest));
  }
  *remind = false;
  for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
       alarm; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
    icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!p) continue;
    const icaltriggertype trigger = icalproperty_get_trigger(p);
    if (!icaltime_is_null_time(trigger.time)) continue;  // one year's reminder of a yearly note
    // A trigger of -86400 (one day before) sets remind, but -3600 does not.
    if (icaldurationtype_as_int(trigger.duration) <= -kRemindSeconds) *remind = true;
  }
  return true;
}
