// The per-user Run key, served from the XDG autostart folder.
//
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\run holds one
// value, named after the application that has it served
// (SetRunKeyApplication): a command line in the Windows manner (the
// program's path, unquoted, optionally followed by a blank and arguments).
// It lives in $XDG_CONFIG_HOME/autostart/<id>.desktop, named by the
// application id of the program's menu entry (kDesktopIdPrefix + name),
// whose Exec= line starts the same program with the same arguments, quoted
// as desktop entries require, and whose TryExec= names the program, so that
// the desktop skips the entry once the program is removed; the exact value
// is kept beside it so that it reads back as written. An entry under the
// old name, <name>.desktop, is read when there is no other, and goes when
// the value is written or deleted.
// The value may only start the application itself (RunCommandRefusal):
// whatever else is given is refused with ERROR_ACCESS_DENIED, and nothing
// is written.
// Deleting the value deletes the file (under either name). An entry that is hidden or switched
// off in the desktop's settings, or no regular file, reads as none. Other
// values and subkeys are refused.
#pragma once

#include "platform/registry.h"

#include <memory>
#include <string>
#include <vector>

// The Run key below HKEY_CURRENT_USER.
inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\run";

// The provider of the Run key serving appName's value and entry.
std::shared_ptr<RegProvider> MakeRunKeyProvider(const std::string& appName);

// What precedes a program's name in the application id of its menu entry
// ("example.lumen_almanac.Orrery").
inline constexpr const char* kDesktopIdPrefix = "example.lumen_almanac.";

// The autostart entry's file:
// $XDG_CONFIG_HOME/autostart/<kDesktopIdPrefix><appName>.desktop.
std::string AutostartEntryPath(const std::string& appName);
// Where older versions kept it: $XDG_CONFIG_HOME/autostart/<appName>.desktop.
std::string OldAutostartEntryPath(const std::string& appName);
// The entry of the application whose value the Run key serves now
// (RunKeyApplication in platform/builtin_mounts.h); "" when it serves none.
std::string AutostartEntryPath();

// The program and arguments of a Windows-style command line: the shortest
// run of blank-separated words that names an executable file is the
// program; failing that, a trailing number is taken as the one argument.
std::vector<std::string> SplitRunCommand(const std::string& command);
// argv quoted for a desktop entry's Exec= key (before string escaping).
std::string DesktopExecLine(const std::vector<std::string>& argv);

// The program the Run entry of appName may start: appName in the folder of
// the running program (where the programs are installed, or built, side by
// side), unless SetRunKeyProgram named another.
std::string RunKeyProgram(const std::string& appName);
// Names the program the Run entry may start ("" for the one beside the
// running program): a program installed elsewhere, or a test's.
void SetRunKeyProgram(const std::string& path);
// Why command may not be appName's Run value, or "" when it may: only
// RunKeyProgram(appName) (the same file, by path or by identity), alone or
// followed by one day number, as the program's own settings write it.
std::string RunCommandRefusal(const std::string& appName, const std::string& command);
