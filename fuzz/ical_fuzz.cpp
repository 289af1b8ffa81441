// The iCalendar reader: any text reads or is refused with the one message
// (or one naming the limit it passes);
// what it reads lies on valid days, in well-formed text with CR LF breaks;
// what it skips has a reason, and repeating events stay within their limits.
#include "fuzz/fuzz_check.h"
#include "lumen/ical/ical_import.h"
#include "platform/charset.h"

#include <cstdlib>

namespace {

bool WellFormedNote(const std::string& text) {
  if (ValidUtf8(text) != text) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    setenv("LC_ALL", "C.UTF-8", 1);  // the notes' charset is UTF-8
    setenv("TZ", "Europe/Berlin", 1);
    return true;
  }();
  (void)once;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ICalImport in;
  std::string error;
  if (!ReadICalendar(text, &in, &error)) {
    FUZZ_CHECK(error == "it holds no iCalendar data (BEGIN:VCALENDAR)" ||
               error.ends_with(", the most the import reads"));
    return 0;
  }
  for (const ICalImport::Line& line : in.lines) {
    FUZZ_CHECK(line.date.IsValid());
    FUZZ_CHECK(!line.annual || line.date.GetYear() == kAnnualYear);
    FUZZ_CHECK(!line.text.empty());
    FUZZ_CHECK(WellFormedNote(line.text));
  }
  for (const ICalImport::Flag& flag : in.flags) FUZZ_CHECK(flag.date.IsValid());
  // Nothing left out without a reason; repeating events within their limits.
  for (const ICalImport::Skipped& s : in.skipped) FUZZ_CHECK(!s.reason.empty());
  size_t occurrences = 0;
  for (const ICalImport::Series& s : in.series) {
    FUZZ_CHECK(s.occurrences <= kICalMaxSeriesOccurrences);
    occurrences += s.occurrences;
  }
  FUZZ_CHECK(occurrences <= kICalMaxOccurrences);
  return 0;
}
