// The manual page lumen(1), made from the command table so that it says
// what --help says.
#pragma once

#include "lumen/commands.h"

#include <string>

// The page in roff (man macros).
std::string ManPage(const std::vector<Command>& commands, const std::string& version);
