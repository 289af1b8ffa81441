#include "tests/support/locale_env.h"

#include <cstdlib>
#include <ctime>

std::string CompileLocale(const std::string& dir, const std::string& name,
                          const std::string& charset) {
  const std::string full = name + "." + charset;
  const std::string command =
      "localedef -i " + name + " -f " + charset + " " + dir + "/" + full + " >/dev/null 2>&1";
  // localedef warns (exit 1) on some Debian sources yet writes the locale:
  // its status tells nothing, the test that uses the locale does.
  [[maybe_unused]] const int status = std::system(command.c_str());
  setenv("LOCPATH", dir.c_str(), 1);
  return full;
}

ScopedTz::ScopedTz(const std::string& zone) {
  if (const char* old = std::getenv("TZ")) {
    m_old = old;
    m_had = true;
  }
  setenv("TZ", zone.c_str(), 1);
  tzset();
}

ScopedTz::~ScopedTz() {
  if (m_had)
    setenv("TZ", m_old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
