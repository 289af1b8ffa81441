// Subtrees of the registry that the platform serves from system data
// rather than from the hives.
#pragma once

#include "platform/registry.h"

#include <memory>
#include <string>
#include <vector>

struct BuiltinMount {
  enum Root { kCurrentUser, kLocalMachine } root;
  std::string path;
  std::shared_ptr<RegProvider> provider;  // null: not available here
};

// The built-in mounts, installed by the registry on its first use: the time
// zone database, and the per-user Run key while an application is named for
// it.
std::vector<BuiltinMount> BuiltinMounts();

// Names the application whose autostart entry the per-user Run key serves
// (platform/autostart.h): the value appName and the file <appName>.desktop.
// It is mounted at once and stays so for the process, RegResetForTesting
// included. At start, or after "", no Run key is mounted; nor for a name
// that cannot be a file's (with a '/' or a control character, "." or "..").
void SetRunKeyApplication(const std::string& appName);
// The application named, or "" when the Run key is not mounted.
std::string RunKeyApplication();
