/*
 * Computes the Sun's and Moon's right ascension and declination from trigonometric series in days
 * from J2000, and turns them into rise and set text for one date and place. CSunMoon holds the
 * date as a Julian date at 0h (SetDate) and the place (SetPlace). SunText and MoonText build a Day
 * from both with LocalDay, sample the body's position across that day, and hand it to HourScan.
 * HourScan finds horizon crossings hour by hour and words them with TimeText. PhaseText uses only
 * the date, and SunRaDec gives other files the Sun's position.
 */
#include "orrery/sky/sun_moon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kRadians = kPi / 180.0;
constexpr double kJ2000 = 2451545.0;
// Radians of sidereal time gained per hour of the scan: 15 degrees an hour scaled by 1.0027379, so
// HourScan steps local sidereal time by this amount once per hour.
constexpr double kSiderealHour = 15.0 * 1.0027379 * kRadians;
// Zenith distance in degrees at which SunText counts the Sun as crossing the horizon.
constexpr double kSunZenith = 90.833;
constexpr double kNewMoonEpoch = 2451549.6;
constexpr double kSynodicRate = 0.0338631919931529;

// Fractional part, in [0, 1) for finite x: Frac(2.3) is 0.3 and Frac(-0.25) is 0.75. Revolutions
// turns a count of revolutions into radians in [0, 2π).
double Frac(double x) { return x - std::floor(x); }
double Revolutions(double x) { return kTwoPi * Frac(x); }

struct Position {
  double ra;              // right ascension
  double dec;             // declination
  double distance = 0.0;  // Earth radii (Moon only)
};

// Right ascension and declination from the series U, V, W about a longitude.
Position FromSeries(double longitude, double u, double v, double w) {
  // atan(s / sqrt(1 - s*s)) is asin(s), so right ascension is the longitude plus asin(W / sqrt(U -
  // V²)) and declination is asin(V / sqrt(U)); the results are NaN once u is not above v*v or a
  // quotient leaves [-1, 1]. Nothing is wrapped, so with longitude in [0, 2π) the right ascension
  // can lie anywhere in (-π/2, 5π/2), which is why callers add 2π when a later value comes out
  // smaller.
  const double s = w / std::sqrt(u - v * v);
  const double sp = v / std::sqrt(u);
  return {longitude + std::atan(s / std::sqrt(1.0 - s * s)),
          std::atan(sp / std::sqrt(1.0 - sp * sp))};
}

Position SunPosition(double t) {
  // t is days from J2000; l and g advance linearly with t and are reduced to [0, 2π) before the
  // series use them, while t1 grows by 1 every 36525 days.
  const double l = Revolutions(0.779072 + 0.00273790931 * t);
  const double g = Revolutions(0.993126 + 0.0027377785 * t);
  const double t1 = 1.0 + t / 36525.0;
  const double u = 1.0 - 0.03349 * std::cos(g) - 0.00014 * std::cos(2 * l) + 0.00008 * std::cos(l);
  const double v = 0.39785 * std::sin(l) - 0.01000 * std::sin(l - g) + 0.00333 * std::sin(l + g) -
                   0.00021 * t1 * std::sin(l);
  const double w = -0.00010 - 0.04129 * std::sin(2 * l) + 0.03211 * std::sin(g) +
                   0.00104 * std::sin(2 * l - g) - 0.00035 * std::sin(2 * l + g) -
                   0.00008 * t1 * std::sin(g);
  return FromSeries(l, u, v, w);
}

Position MoonPosition(double t) {
  // The same scheme as SunPosition with more angles; g is the Sun's g, and n alone decreases as t
  // grows.
  const double l = Revolutions(0.606434 + 0.03660110129 * t);
  const double m = Revolutions(0.374897 + 0.03629164709 * t);
  const double f = Revolutions(0.259091 + 0.0367481952 * t);
  const double d = Revolutions(0.827362 + 0.03386319198 * t);
  const double n = Revolutions(0.347343 - 0.00014709391 * t);
  const double g = Revolutions(0.993126 + 0.0027377785 * t);
  using std::cos;
  using std::sin;
  const double v = 0.39558 * sin(f + n) + 0.08200 * sin(f) + 0.03257 * sin(m - f - n) +
                   0.01092 * sin(m + f + n) + 0.00666 * sin(m - f) -
                   0.00644 * sin(m + f - 2 * d + n) - 0.00331 * sin(f - 2 * d + n) -
                   0.00304 * sin(f - 2 * d) - 0.00240 * sin(m - f - 2 * d - n) +
                   0.00226 * sin(m + f) - 0.00108 * sin(m + f - 2 * d) - 0.00079 * sin(f - n) +
                   0.00078 * sin(f + 2 * d + n);
  const double u = 1.0 - 0.10828 * cos(m) - 0.01880 * cos(m - 2 * d) - 0.01479 * cos(2 * d) +
                   0.00181 * cos(2 * m - 2 * d) - 0.00147 * cos(2 * m) - 0.00105 * cos(2 * d - g) -
                   0.00075 * cos(m - 2 * d + g);
  const double w = 0.10478 * sin(m) - 0.04105 * sin(2 * f + 2 * n) - 0.02130 * sin(m - 2 * d) -
                   0.01779 * sin(2 * f + n) + 0.01774 * sin(n) + 0.00987 * sin(2 * d) -
                   0.00338 * sin(m - 2 * f - 2 * n) - 0.00309 * sin(g) - 0.00190 * sin(2 * f) -
                   0.00144 * sin(m + n) - 0.00144 * sin(m - 2 * f - n) -
                   0.00113 * sin(m + 2 * f + 2 * n) - 0.00094 * sin(m - 2 * d + g) -
                   0.00092 * sin(2 * m - 2 * d);
  Position p = FromSeries(l, u, v, w);
  // Distance in Earth radii from the same U that feeds the right ascension; MoonText reads it to
  // set the zenith distance.
  p.distance = 60.40974 * std::sqrt(u);
  return p;
}

// One body's phrases for HourScan: rise or set precede each time found, setOnly or riseOnly are
// appended when the day has only one kind of crossing, and upAllDay or downAllDay replace the
// whole text when it has none.
struct Words {
  const char* rise;
  const char* set;
  const char* setOnly;
  const char* riseOnly;
  const char* upAllDay;
  const char* downAllDay;
};

constexpr Words kSunWords = {"The Sun rises at ",           "The Sun sets at ",
                             "It rose before midnight. ",   "It will not set today. ",
                             "The Sun remains up all day.", "The Sun remains down all day."};
constexpr Words kMoonWords = {"The Moon rises at ",
                              "The Moon sets at ",
                              "It rose before the day started. ",
                              "It remains up for the rest of the day. ",
                              "The Moon is up all day today.",
                              "The Moon is down all day today."};

// The local day of one place, as the hour scan sees it.
struct Day {
  double theta0;  // sidereal time at local midnight
  double t;       // day number of local midnight from J2000
  double phi;     // latitude
};

// Scans the 24 hours of the day for the body crossing the horizon at the
// zenith distance (degrees). position(p) gives the body at fraction p of the day;
// unwrap makes the right ascension follow on from the previous hour's.
std::string HourScan(const Day& day, double zenith, const std::function<Position(double)>& position,
                     bool unwrap, const Words& words) {
  // altitude is the sine of the body's altitude less cos(zenith), so it is zero where the body
  // stands at that zenith distance, positive above and negative below; lst - ra is the hour angle.
  const double sinPhi = std::sin(day.phi), cosPhi = std::cos(day.phi);
  const double cosZenith = std::cos(zenith * kRadians);
  auto altitude = [&](double ra, double dec, double lst) {
    return sinPhi * std::sin(dec) + cosPhi * std::cos(dec) * std::cos(lst - ra) - cosZenith;
  };
  std::string text;
  bool rose = false, set = false;
  Position p0 = position(0.0);
  // v0 and v2 hold that value at the start and end of the current hour; after hour 0 the start is
  // carried over from the previous hour's end, so each hour boundary is evaluated once.
  double v0 = 0.0, v2 = 0.0;
  for (int j = 0; j < 24; ++j) {
    Position p2 = position((j + 1) / 24.0);
    // Keeps the hour's end right ascension at or above its start, so the hour angles at both ends
    // and their midpoint average never straddle a 2π jump; the raised value is carried on as the
    // next hour's start.
    if (unwrap && p0.ra > p2.ra) p2.ra += kTwoPi;
    // l0 and l2 are the local sidereal times at the start and end of hour j.
    const double l0 = day.theta0 + j * kSiderealHour;
    const double l2 = l0 + kSiderealHour;
    if (j == 0) v0 = altitude(p0.ra, p0.dec, l0);
    v2 = altitude(p2.ra, p2.dec, l2);
    // A value of exactly zero at an hour's end counts in the hour it ends, so
    // one crossing is never taken twice, nor a time written without words.
    const bool rising = v0 < 0 && v2 >= 0;
    const bool setting = v0 > 0 && v2 <= 0;
    if (rising || setting) {
      // Hour angle and declination at half past are the averages of the two ends, giving v1 at the
      // hour's midpoint.
      const double h1 = ((l0 - p0.ra) + (l2 - p2.ra)) / 2.0;
      const double dec1 = (p0.dec + p2.dec) / 2.0;
      const double v1 =
          sinPhi * std::sin(dec1) + cosPhi * std::cos(dec1) * std::cos(h1) - cosZenith;
      // a, b and v0 define the parabola a·e² + b·e + v0 through (0, v0), (0.5, v1) and (1, v2),
      // with e the fraction of the hour, and d is its discriminant. Example: v0 = -0.1, v1 = 0, v2
      // = 0.1 gives a = 0 and b = 0.2, so the straight-line case finds e = 0.5 and the time j +
      // 0.5 hours.
      const double a = 2 * v2 - 4 * v1 + 2 * v0;
      const double b = 4 * v1 - 3 * v0 - v2;
      const double d = b * b - 4 * a * v0;
      // The words, the time and the rose or set flag are written together, and only when d is not
      // negative.
      if (d >= 0) {
        text += rising ? words.rise : words.set;
        (rising ? rose : set) = true;
        double e;
        if (a == 0) {
          e = v0 / (v0 - v2);  // straight line through V0 and V2
        } else {
          // The + root is tried first, the - root when the + root falls outside the hour; the
          // clamp below keeps any remaining overshoot inside [j, j + 1].
          e = (-b + std::sqrt(d)) / (2 * a);
          if (e > 1 || e < 0) e = (-b - std::sqrt(d)) / (2 * a);
        }
        text += CSunMoon::TimeText(j + std::clamp(e, 0.0, 1.0));
      }
    }
    p0 = p2;
    v0 = v2;
  }
  if (set && !rose) text += words.setOnly;
  if (rose && !set) text += words.riseOnly;
  // With no crossing at all, the side of the horizon at the last hour's end decides; v2 exactly
  // zero counts as down.
  if (!rose && !set) text = v2 > 0 ? words.upAllDay : words.downAllDay;
  return text;
}

}  // namespace

// The Sun's right ascension and declination in radians for t days from J2000; the right ascension
// is not reduced to [0, 2π).
void SunRaDec(double t, double& ra, double& dec) {
  const Position p = SunPosition(t);
  ra = p.ra;
  dec = p.dec;
}

// Starts on the current date; if that date is not valid, SetDate refuses it and m_dayZero stays 0.
CSunMoon::CSunMoon() : m_dayZero(0.0) { SetDate(CDateTime::GetCurrentTime()); }

bool CSunMoon::SetDate(const CDateTime& date) {
  if (!date.IsValid()) return false;
  // Julian date of the day's 0h, using the same offset subsolar.cpp uses for its day zero; only
  // the day number is kept, and an invalid date leaves the previous one in place.
  m_dayZero = static_cast<double>(date.GetDayNumber()) + 2415018.5;
  return true;
}

void CSunMoon::SetPlace(const LocationRecord& place) { m_place = place; }

std::string CSunMoon::TimeText(double hours) {
  // Just short of midnight at the end of the day stays in the day; what is
  // no number at all is midnight.
  hours = std::isnan(hours) ? 0.0 : std::clamp(hours, 0.0, std::nextafter(24.0, 0.0));
  // h is the whole hour and m the minute, capped at 59; the text is 12-hour with two-digit
  // padding, so 0.5 gives "12:30 am. ", 12.25 gives "12:15 pm. " and 13.9999 gives "01:59 pm. ".
  const int h = static_cast<int>(std::floor(hours));
  const int m = std::min(59, static_cast<int>(std::floor((hours - h) * 60.0)));
  char text[32];
  if (h < 12)
    std::snprintf(text, sizeof text, "%.2i:%.2i am. ", h == 0 ? 12 : h, m);
  else
    std::snprintf(text, sizeof text, "%.2i:%.2i pm. ", h == 12 ? 12 : h - 12, m);
  return text;
}

namespace {

Day LocalDay(double dayZero, const LocationRecord& place) {
  // t0 is days from J2000 to the date's 0h; z is the zone bias in minutes as a fraction of a day,
  // and local midnight falls at t0 + z. Sidereal time is summed in seconds, with longitude at
  // 86400 s per 360 degrees and the zone at the sidereal rate, then taken to revolutions and to
  // radians in [0, 2π). Example: a bias of -120 gives z = -1/12, so the scan starts at 22:00 of
  // the previous day.
  const double t0 = dayZero - kJ2000;
  const double z = place.bias / 1440.0;
  const double longitude = place.longitude;
  const double s =
      (24110.5 + 8640184.813 * t0 / 36525.0 + 86400.0 * longitude / 360.0 + 86636.6 * z) / 86400.0;
  return {kTwoPi * Frac(s), t0 + z, static_cast<double>(place.latitude) * kRadians};
}

}  // namespace

std::string CSunMoon::SunText() const {
  const Day day = LocalDay(m_dayZero, m_place);
  // The Sun at local midnight and a day later, p2 raised by 2π if its right ascension wrapped,
  // then interpolated linearly for each fraction p of the day; HourScan need not unwrap because
  // this interpolation already rises steadily.
  const Position p1 = SunPosition(day.t);
  Position p2 = SunPosition(day.t + 1.0);
  if (p2.ra < p1.ra) p2.ra += kTwoPi;
  auto at = [&](double p) {
    return Position{p1.ra + p * (p2.ra - p1.ra), p1.dec + p * (p2.dec - p1.dec)};
  };
  return HourScan(day, kSunZenith, at, false, kSunWords);
}

std::string CSunMoon::MoonText() const {
  const Day day = LocalDay(m_dayZero, m_place);
  const Position p1 = MoonPosition(day.t);
  // Three samples, at 0, half and one day, each right ascension kept above the one before.
  // interpolate is the parabola through f1, f2 and f3 at p = 0, 0.5 and 1: at p = 0.5 it gives f1
  // + a = f2, and at p = 1 it gives f3.
  Position p2 = MoonPosition(day.t + 0.5);
  Position p3 = MoonPosition(day.t + 1.0);
  if (p2.ra <= p1.ra) p2.ra += kTwoPi;
  if (p3.ra <= p2.ra) p3.ra += kTwoPi;
  // The zenith distance comes from the Moon's distance at the day's end and grows as that distance
  // grows.
  const double zenith = 90.567 - 41.685 / p3.distance;
  auto interpolate = [](double f1, double f2, double f3, double p) {
    const double a = f2 - f1;
    const double b = f3 - f2 - a;
    return f1 + p * (2 * a + b * (2 * p - 1));
  };
  auto at = [&](double p) {
    return Position{interpolate(p1.ra, p2.ra, p3.ra, p), interpolate(p1.dec, p2.dec, p3.dec, p)};
  };
  return HourScan(day, zenith, at, true, kMoonWords);
}

std::string CSunMoon::PhaseText() const {
  // x counts cycles since kNewMoonEpoch at kSynodicRate per day, and f is the place within the
  // current cycle. percent rises from 0 at f = 0 to 100 at f = 0.5 and falls back, and age rounds
  // 29.53·f to whole days. Example: f = 0.25 gives 50% and age 7, a waxing crescent; f = 0.5 gives
  // 100% and age 15, a full moon.
  const double x = (m_dayZero - kNewMoonEpoch) * kSynodicRate;
  const double f = x - std::floor(x);
  const double twice = 200.0 * f;
  const int percent = static_cast<int>(twice <= 100.0 ? twice : 200.0 - twice);
  const int age = static_cast<int>(std::floor(29.53 * f + 0.5));
  char ageText[64];
  std::snprintf(ageText, sizeof ageText, "  Age: %i days, %d%% full", age, percent);
  // Ages 0 and 29 are new, 8 is first quarter, 14 and 15 are full, and 22 is last quarter; these
  // return without the age text, while the ranges between append it.
  if (age == 0 || age == 29) return "There is a new moon.";
  if (age <= 7) return std::string("Moon Phase: Waxing crescent.") + ageText;
  if (age == 8) return "The Moon is at first quarter.";
  if (age <= 13) return std::string("Moon Phase: Waxing gibbous.") + ageText;
  if (age <= 15) return "There is a full moon.";
  if (age <= 21) return std::string("Moon Phase: Waning gibbous.") + ageText;
  if (age == 22) return "The Moon is at last quarter.";
  return std::string("Moon Phase: Waning crescent.") + ageText;
}
