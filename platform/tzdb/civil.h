// Proleptic Gregorian calendar arithmetic on day numbers (days since
// 1970-01-01) and seconds since the epoch, as the zone files count them.
#pragma once

#include <cstdint>

namespace tzdb {

struct CivilDate {
  int year;
  int month;  // 1..12
  int day;    // 1..31
};

constexpr int64_t DaysFromCivil(int year, int month, int day) {
  // Counts years from March, so the leap day ends a year; January and February belong to the year
  // before.
  year -= month <= 2;
  // Floors the division for negative years, so each era is a whole 400-year cycle of 146097 days.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  // Day of the March-based year: March 1 gives 0, February 1 gives (153*11+2)/5 = 337.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Moves the count to the Unix epoch: for 1970-01-01, era 4 and doe 135080 sum to 719468, giving
  // 0.
  return era * 146097 + doe - 719468;
}

constexpr CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

// 0 = Sunday .. 6 = Saturday.
constexpr int WeekdayFromDays(int64_t z) { return static_cast<int>(((z + 4) % 7 + 7) % 7); }

constexpr bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int MonthLength(int year, int month) {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : lengths[month - 1];
}

constexpr int64_t FloorDiv(int64_t a, int64_t b) {
  // Subtracts one when the remainder is nonzero and the signs differ: FloorDiv(-1, 60) is -1 where
  // -1/60 is 0.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace tzdb
