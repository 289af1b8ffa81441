// Place records as the settings hold them: any five values of a place read
// as a record with its texts cut to their fields and finite coordinates,
// whose zone, Sun and Moon can be worked out; a place stored reads back the
// same.
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch.h"
#include "orrery/app/settings_store.h"
#include "orrery/sky/location_store.h"
#include "orrery/sky/sun_moon.h"
#include "orrery/sky/time_zones.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Up to the next zero byte of the input (or its end).
std::string Field(InputCursor& in) {
  std::string text;
  while (in.RestSize() > 0) {
    const char c = static_cast<char>(in.Take(1));
    if (c == '\0') break;
    text += c;
  }
  return text;
}

bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSettingsApp* app = [] {
    const std::string dir = ScratchDir() + "registry";
    std::filesystem::create_directories(dir);
    setenv("LUMEN_REGISTRY_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (ScratchDir() + "config").c_str(), 1);
    return new CSettingsApp("Orrery");
  }();
  InputCursor in(data, size);
  const int slot = static_cast<int>(in.Take(1) % CLocationStore::kCount);
  const int year = 1900 + static_cast<int>(in.Take(1)) * 2;
  const std::string section = "Location" + std::to_string(slot);
  for (const char* entry : {"Name", "Latitude", "Longitude", "Time Zone", "Time Key"})
    app->WriteMachineProfileString(section, entry, Field(in));

  CLocationStore store;
  FUZZ_CHECK(store.GetLoadError().empty());
  LocationRecord place = slot == 0 ? store.GetHome() : *store.GetLocation(slot);
  FUZZ_CHECK(Terminated(place.name, sizeof place.name));
  FUZZ_CHECK(Terminated(place.zoneName, sizeof place.zoneName));
  FUZZ_CHECK(Terminated(place.zoneKey, sizeof place.zoneKey));
  FUZZ_CHECK(std::isfinite(place.latitude) && std::isfinite(place.longitude));

  ResolveZone(place, CDateTime(year, 6, 1, 12, 0, 0));
  CSunMoon sky;
  sky.SetDate(CDateTime(year, 6, 1));
  sky.SetPlace(place);
  FUZZ_CHECK(!sky.SunText().empty() && !sky.MoonText().empty() && !sky.PhaseText().empty());

  // Stored and read again: the same texts, the coordinates to six decimals.
  FUZZ_CHECK(store.SetLocation(slot, place));
  FUZZ_CHECK(store.Save());
  CLocationStore again;
  const LocationRecord& back = slot == 0 ? again.GetHome() : *again.GetLocation(slot);
  FUZZ_CHECK(std::strcmp(back.name, place.name) == 0);
  FUZZ_CHECK(std::strcmp(back.zoneName, place.zoneName) == 0);
  FUZZ_CHECK(std::strcmp(back.zoneKey, place.zoneKey) == 0);
  FUZZ_CHECK(std::fabs(back.latitude - place.latitude) <=
             1e-6f * std::fmax(1.f, std::fabs(place.latitude)));
  FUZZ_CHECK(std::fabs(back.longitude - place.longitude) <=
             1e-6f * std::fmax(1.f, std::fabs(place.longitude)));
  return 0;
}
