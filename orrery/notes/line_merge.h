// A three-way merge of one day's text, line by line (lines end in CR LF).
#pragma once

#include <string>

// Merges the changes that mine and disk each made to base: a line added on
// either side is kept; a line removed (or changed) on one side and left as
// it was on the other is removed (or changed); where both sides changed the
// same lines differently, disk's version comes first and then mine's lines
// that disk's does not hold already, so that nothing either wrote is lost.
// The same change on both sides is kept once.
std::string MergeLines(const std::string& base, const std::string& mine, const std::string& disk);
