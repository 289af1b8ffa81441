/*
 * Finds the running executable through /proc/self/exe and splits paths at the platform separator.
 * FindDataFile builds an ordered list of candidate places for a shipped file and returns the first
 * one that is a regular file. The candidates are the executable's folder, then the data folder
 * relative to it, then "lumen-almanac/" under each absolute $XDG_DATA_DIRS entry. When no
 * candidate holds the file, it returns the path beside the executable. InstalledDataDirectory uses
 * the same relative folder, but reports it only when it exists as a directory.
 */
#include "platform/paths.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef LUMEN_DATA_FROM_BIN
// The path is relative to the executable's folder, which PathDirectory gives with a trailing '/'.
// For example, "/opt/x/bin/" becomes "/opt/x/bin/../share/lumen-almanac".
#define LUMEN_DATA_FROM_BIN "../share/lumen-almanac"
#endif

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string GetModuleFileName() {
  char buffer[PATH_MAX];
  // One byte of the buffer is held back. readlink writes no terminating NUL, so the string is
  // built from n. A failure (-1) or an empty link gives "".
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string PathDirectory(const std::string& path) {
  const auto slash = path.find_last_of(kPathSeparator);
  // Keeping the slash lets the result be prefixed directly to a name: "/a/b/c" gives "/a/b/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string PathFileName(const std::string& path) {
  const auto slash = path.find_last_of(kPathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathFileTitle(const std::string& path) {
  const std::string name = PathFileName(path);
  const auto dot = name.find_last_of('.');
  // A dot at position 0 keeps a leading-dot name whole: ".profile" stays ".profile", while
  // "a.tar.gz" gives "a.tar".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string InstalledDataDirectory() {
  const std::string exeDir = PathDirectory(GetModuleFileName());
  // An unknown executable path leaves no folder to start from.
  if (exeDir.empty()) return {};
  const std::string dir = exeDir + LUMEN_DATA_FROM_BIN;
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir + "/" : std::string();
}

std::string FindDataFile(const std::string& name) {
  return FindDataFile(name, PathDirectory(GetModuleFileName()), LUMEN_DATA_FROM_BIN,
                      std::getenv("XDG_DATA_DIRS"));
}

std::string FindDataFile(const std::string& name, const std::string& exeDir,
                         const std::string& dataFromExe, const char* xdgDataDirs) {
  // When exeDir is empty, this is the bare name relative to the working directory. It is both the
  // first candidate and the fallback result.
  const std::string beside = exeDir + name;
  std::vector<std::string> places = {beside};
  if (!exeDir.empty()) places.push_back(exeDir + dataFromExe + "/" + name);
  // An unset or empty $XDG_DATA_DIRS stands for its default.
  std::string dirs = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share/:/usr/share/";
  size_t start = 0;
  // Using <= visits the empty piece after a trailing ':', and stepping past the end stops the
  // loop. For example, "/a::/b" yields "/a", "" and "/b".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // Relative entries are invalid and ignored.
    if (!dir.empty() && dir.front() == '/') {
      // This ensures exactly one separator between the folder and "lumen-almanac/".
      if (dir.back() != '/') dir += '/';
      places.push_back(dir + "lumen-almanac/" + name);
    }
    start = end + 1;
  }
  for (const std::string& place : places)
    if (IsRegularFile(place)) return place;
  return beside;
}
