// The locale and the time zone a test runs in: glibc locales compiled into
// a temporary folder, so that tests can run under a non-English locale on
// machines that have none installed, and TZ set for a scope.
#pragma once

#include <string>

// Builds locale name (e.g. "de_DE") in charset ("UTF-8", "ISO-8859-1") into
// dir and points LOCPATH there. Returns the locale's name for setlocale, or
// "" when localedef is missing.
std::string CompileLocale(const std::string& dir, const std::string& name,
                          const std::string& charset);

// Sets TZ (the C library's local time zone, inherited by child processes)
// for its lifetime, and restores it afterwards.
class ScopedTz {
public:
  explicit ScopedTz(const std::string& zone);
  ~ScopedTz();
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

private:
  std::string m_old;
  bool m_had = false;
};
