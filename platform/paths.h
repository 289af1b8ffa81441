// Paths of the running program and the separator rules of this platform.
#pragma once

#include <string>

inline constexpr char kPathSeparator = '/';
// What follows a program's name in its file name ("" here, ".EXE" elsewhere).
inline constexpr const char* kExeSuffix = "";

// The running executable's full path.
std::string GetModuleFileName();
// A file the programs ship (such as the help file): beside the running
// executable (the build tree), else in the installed data folder found from
// the executable's place, else in "lumen-almanac" under each folder of
// $XDG_DATA_DIRS. Where none holds it, the path beside the executable.
std::string FindDataFile(const std::string& name);
// The same with the executable's folder, the data folder relative to it and
// the value of $XDG_DATA_DIRS (null: unset) given.
std::string FindDataFile(const std::string& name, const std::string& exeDir,
                         const std::string& dataFromExe, const char* xdgDataDirs);
// The installed data folder of the running program (with a trailing
// separator), or "" when the program does not run from an installed tree
// (a build folder, or a copy of its own).
std::string InstalledDataDirectory();
// The path up to and including its last separator, or "" without one.
std::string PathDirectory(const std::string& path);
// What follows the last separator (the whole path without one).
std::string PathFileName(const std::string& path);
// The file name without its extension (the part from its last dot).
std::string PathFileTitle(const std::string& path);
