// Shell completion for lumen, made from the command table so that it offers
// what --help lists.
#pragma once

#include "lumen/commands.h"

#include <string>

// A bash completion script (for bash-completion's completions folder):
// the command words, then each command's options, and file names where
// the command takes a file.
std::string BashCompletion(const std::vector<Command>& commands);
