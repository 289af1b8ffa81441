/*
 * Keeps, behind a mutex, the name of the application whose Run key is served, and builds the
 * registry's built-in mounts from it: the time zone tree always, the Run key only while a name is
 * set. SetRunKeyApplication also mounts or unmounts the Run key at once.
 */
#include "platform/builtin_mounts.h"

#include "platform/autostart.h"
#include "platform/timezone_db.h"

#include <mutex>

namespace {

std::mutex g_runKeyLock;
std::string g_runKeyApplication;

// Accepts only a name usable as one path component; a rejected name clears the setting, as ""
// does.
bool IsFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

std::vector<BuiltinMount> BuiltinMounts() {
  std::vector<BuiltinMount> mounts{
      {BuiltinMount::kLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones",
       MakeTimeZoneProvider()},
  };
  if (const std::string app = RunKeyApplication(); !app.empty())
    mounts.push_back({BuiltinMount::kCurrentUser, kRunKeyPath, MakeRunKeyProvider(app)});
  return mounts;
}

void SetRunKeyApplication(const std::string& appName) {
  const std::string app = IsFileName(appName) ? appName : "";
  {
    std::lock_guard<std::mutex> lock(g_runKeyLock);
    g_runKeyApplication = app;
  }
  // Not under the lock: the registry asks for BuiltinMounts under its own.
  RegMount(HKEY_CURRENT_USER, kRunKeyPath, app.empty() ? nullptr : MakeRunKeyProvider(app));
}

std::string RunKeyApplication() {
  std::lock_guard<std::mutex> lock(g_runKeyLock);
  return g_runKeyApplication;
}
