/*
 * Builds the roff manual page from the command table. A fixed header is followed by one .SS
 * section per command, in table order, holding its synopsis, summary and details. WriteDetails
 * turns the plain help layout into man macros, and all text passes through RoffText.
 */
#include "lumen/manpage.h"

#include "common/program_info.h"

#include <sstream>

namespace {

// A line of only spaces counts as indented by its whole length.
size_t Indent(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? line.size() : first;
}

// An option line of the help text: "  --lat DEG    latitude, ..." gives the
// option and its description (empty when the line has none).
void SplitOption(const std::string& line, std::string* option, std::string* description) {
  const size_t start = Indent(line);
  // The first double space after the indent ends the option. "  --lat DEG    latitude" gives
  // "--lat DEG" and "latitude".
  const size_t gap = line.find("  ", start);
  *option = line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
  *description = gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
}

// A command's help text as man paragraphs: option lists become tagged
// paragraphs, "  - " items bullets, the rest running text.
void WriteDetails(std::ostringstream& out, const std::string& details) {
  std::istringstream in(details);
  std::string line;
  // A blank line closes the open item or paragraph, so the next text starts a new .PP.
  enum { kNone, kText, kOption, kBullet } open = kNone;
  size_t itemIndent = 0;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(' ') == std::string::npos) {
      open = kNone;
      continue;
    }
    const size_t indent = Indent(line);
    const std::string text = line.substr(indent);
    // A line indented deeper than its item's start belongs to that item.
    if ((open == kOption || open == kBullet) && indent > itemIndent) {
      out << RoffText(text) << "\n";  // continues the item
    } else if (indent > 0 && text.front() == '-' && text.size() > 1 && text[1] == '-') {
      std::string option, description;
      SplitOption(line, &option, &description);
      // The option in bold, its argument as written.
      const size_t space = option.find(' ');
      // "--lat DEG" becomes the name "--lat" in bold, followed by " DEG" in the regular font.
      out << ".TP\n\\fB" << RoffText(option.substr(0, space)) << "\\fR";
      if (space != std::string::npos) out << RoffText(option.substr(space));
      out << "\n";
      if (!description.empty()) out << RoffText(description) << "\n";
      open = kOption;
      itemIndent = indent;
    } else if (indent > 0 && text.rfind("- ", 0) == 0) {
      out << ".IP \\(bu 2\n" << RoffText(text.substr(2)) << "\n";
      open = kBullet;
      itemIndent = indent;
    } else {
      // Consecutive text lines join one paragraph.
      if (open != kText) out << ".PP\n";
      out << RoffText(text) << "\n";
      open = kText;
    }
  }
}

}  // namespace

std::string ManPage(const std::vector<Command>& commands, const std::string& version) {
  std::ostringstream out;
  out << ".\\\" Made by 'lumen --man' from its command table.\n"
      << ".TH LUMEN 1 \"\" \"Lumen Almanac " << RoffText(version) << "\" \"User Commands\"\n"
      << ".SH NAME\n"
      << "lumen \\- the almanac's report, notes, places and quotations on the command line\n"
      << ".SH SYNOPSIS\n"
      << ".B lumen\n.I COMMAND\n.RI [ ARGUMENTS ]\n.br\n"
      << ".B lumen\n.I COMMAND\n.B \\-\\-help\n"
      << ".br\n.B lumen\n.RB [ \\-\\-help | \\-\\-version ]\n"
      << ".SH DESCRIPTION\n"
      << "lumen shows the report of Orrery, the main program of Lumen Almanac, and\n"
      << "works on the same notes, places, quotation files and settings in a terminal.\n"
      << "It reads and writes them as Orrery does, also while Orrery runs.\n"
      << ".SH COMMANDS\n";
  for (const Command& c : commands) {
    out << ".SS \"lumen " << RoffText(c.name) << "\"\n";
    if (*c.synopsis)
      out << ".B lumen " << RoffText(c.name) << "\n" << RoffText(c.synopsis) << "\n.PP\n";
    out << RoffText(c.summary) << "\n";
    WriteDetails(out, c.details);
  }
  out << ".SH EXIT STATUS\n"
      << "0 on success, 1 when a command fails, 2 for a wrong use of a command.\n"
      << ManSharedSections("lumen");
  return out.str();
}
