/*
 * Adds a machine-wide profile under HKEY_LOCAL_MACHINE beside the per-user profile of CWinApp.
 * OpenMachineAppKey first opens Software\<registry key>\<profile name> in one step, and creates
 * the two levels only when that fails. It reports the failing call's code. Each read or write
 * opens this key, reaches the section below it, and closes every handle before it returns. Reads
 * keep the text of the last read failure in m_machineReadError.
 */
#include "orrery/app/settings_store.h"

#include "orrery/res/resource.h"
#include "orrery/res/strings.h"
#include "platform/builtin_mounts.h"

#include <cstring>

namespace {
constexpr uint32_t kMachineBufferSize = 150;
}

CSettingsApp::CSettingsApp(std::string profileName)
    : CWinApp(std::move(profileName), &OrreryStringTable()) {
  SetRegistryKey(IDS_REGISTRY_KEY);
  SetRunKeyApplication(GetProfileName());
}

CSettingsApp* GetSettingsApp() { return dynamic_cast<CSettingsApp*>(AfxGetApp()); }

HKEY CSettingsApp::GetMachineAppKey() {
  long rc = ERROR_SUCCESS;
  return OpenMachineAppKey(&rc);
}

HKEY CSettingsApp::OpenMachineAppKey(long* rc) {
  // The key is there in all but a new profile: one lookup instead of three.
  HKEY app = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\" + GetRegistryKey() + "\\" + GetProfileName(),
                   KEY_READ | KEY_WRITE, &app) == ERROR_SUCCESS) {
    *rc = ERROR_SUCCESS;
    return app;
  }
  HKEY software = nullptr;
  *rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", KEY_READ | KEY_WRITE, &software);
  if (*rc != ERROR_SUCCESS) return nullptr;
  HKEY company = nullptr;
  *rc = RegCreateKeyEx(software, GetRegistryKey(), KEY_READ | KEY_WRITE, &company);
  if (*rc == ERROR_SUCCESS) {
    *rc = RegCreateKeyEx(company, GetProfileName(), KEY_READ | KEY_WRITE, &app);
    // Only the new application key is kept open; the intermediate keys are closed here and below.
    RegCloseKey(company);
  }
  RegCloseKey(software);
  return app;
}

std::string CSettingsApp::GetMachineProfileString(const std::string& section,
                                                  const std::string& entry,
                                                  const std::string& defaultValue) {
  // Cleared on each call, so it describes only this read.
  m_machineReadError.clear();
  // Only a read that failed hides a stored value; a key that is missing (or
  // cannot be made in a hive that only reads) holds none.
  auto note = [&](long rc) {
    // Only ERROR_CANTREAD is recorded; a missing key or value leaves the error empty and just
    // yields the default.
    if (rc == ERROR_CANTREAD) m_machineReadError = RegLastErrorText();
  };
  long rc = ERROR_SUCCESS;
  HKEY app = OpenMachineAppKey(&rc);
  note(rc);
  if (!app) return defaultValue;
  std::string result = defaultValue;
  HKEY key = nullptr;
  // The section is opened, not created, so a read never adds keys below the application key.
  rc = RegOpenKeyEx(app, section, KEY_READ, &key);
  note(rc);
  if (rc == ERROR_SUCCESS) {
    uint8_t buffer[kMachineBufferSize];
    uint32_t size = sizeof buffer;
    uint32_t type = 0;
    rc = RegQueryValueEx(key, entry, &type, buffer, &size);
    note(rc);
    if (rc == ERROR_SUCCESS) {
      const auto* text = reinterpret_cast<const char*>(buffer);
      // Bounded by size; when the query fails, result keeps the default.
      result.assign(text, strnlen(text, size));
    }
    RegCloseKey(key);
  }
  RegCloseKey(app);
  return result;
}

bool CSettingsApp::WriteMachineProfileString(const std::string& section, const std::string& entry,
                                             const std::string& value) {
  HKEY app = GetMachineAppKey();
  if (!app) return false;
  bool written = false;
  HKEY key = nullptr;
  // Creating the section, not just opening it, lets the first write of a section succeed.
  if (RegCreateKeyEx(app, section, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) {
    // Copying through c_str cuts the value at its first NUL, so the stored length plus one counts
    // exactly one terminator.
    const std::string stored(value.c_str());
    written = RegSetValueEx(key, entry, REG_SZ, reinterpret_cast<const uint8_t*>(stored.c_str()),
                            static_cast<uint32_t>(stored.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  RegCloseKey(app);
  return written;
}
