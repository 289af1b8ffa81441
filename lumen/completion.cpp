#include "lumen/completion.h"

#include <algorithm>
#include <sstream>

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The options of a command: "--name" words of its synopsis and of the
// option lines of its details, each once, and --help.
std::vector<std::string> Options(const Command& c) {
  std::vector<std::string> options;
  auto add = [&options](std::string word) {
    const size_t end = word.find_first_not_of(
        "-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0);
    word = word.substr(0, end);
    if (word.size() > 2 && word.rfind("--", 0) == 0 &&
        std::find(options.begin(), options.end(), word) == options.end())
      options.push_back(word);
  };
  for (std::string word : Words(c.synopsis)) {
    if (!word.empty() && word.front() == '[') word.erase(0, 1);
    add(word);
  }
  std::istringstream in(c.details);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && start > 0)
      add(line.substr(start, line.find(' ', start) - start));
  }
  add("--help");
  return options;
}

// Whether a command's arguments name files (FILE, SOURCE, OUT).
bool TakesFiles(const Command& c) {
  for (std::string word : Words(c.synopsis)) {
    word.erase(
        std::remove_if(word.begin(), word.end(), [](char ch) { return ch == '[' || ch == ']'; }),
        word.end());
    if (word == "FILE" || word == "SOURCE" || word == "OUT") return true;
  }
  return false;
}

// The options that take a value ("--date YYYY-MM-DD"): an option line of the
// details whose option is followed by an upper-case or quoted word, or by
// choices ("0|1").
std::vector<std::string> OptionsWithValues(const std::vector<Command>& commands) {
  std::vector<std::string> options;
  for (const Command& c : commands) {
    std::istringstream in(c.details);
    std::string line;
    while (std::getline(in, line)) {
      const std::vector<std::string> words = Words(line);
      if (line.rfind("  --", 0) != 0 || words.size() < 2) continue;
      const bool value = words[1].find_first_of("\"ABCDEFGHIJKLMNOPQRSTUVWXYZ") == 0 ||
                         words[1].find('|') != std::string::npos;  // "0|1"
      if (value && std::find(options.begin(), options.end(), words[0]) == options.end())
        options.push_back(words[0]);
    }
  }
  return options;
}

std::string Join(const std::vector<std::string>& words, const char* separator = " ") {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

}  // namespace

std::string BashCompletion(const std::vector<Command>& commands) {
  // The first words, and the words that follow a first word that is a group.
  std::vector<std::string> firsts;
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const Command& c : commands) {
    const std::vector<std::string> words = Words(c.name);
    if (std::find(firsts.begin(), firsts.end(), words[0]) == firsts.end())
      firsts.push_back(words[0]);
    if (words.size() < 2) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return g.first == words[0]; });
    if (group == groups.end()) group = groups.insert(groups.end(), {words[0], {}});
    group->second.push_back(words[1]);
  }
  // Longer names first: "notes set" before "notes".
  std::vector<const Command*> byLength;
  for (const Command& c : commands) byLength.push_back(&c);
  std::stable_sort(byLength.begin(), byLength.end(), [](const Command* a, const Command* b) {
    return Words(a->name).size() > Words(b->name).size();
  });

  std::ostringstream out;
  out << "# bash completion for lumen; made by 'lumen --completion bash' from its command table.\n"
      << "_lumen() {\n"
      << "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
      << "  local typed=\" ${COMP_WORDS[*]:1:COMP_CWORD-1} \"\n"
      << "  local words=\"\" files=0\n"
      << "  COMPREPLY=()\n"
      << "  # The value of an option is the user's to type.\n"
      << "  case ${COMP_WORDS[COMP_CWORD-1]} in\n"
      << "  " << Join(OptionsWithValues(commands), "|") << ") return ;;\n"
      << "  esac\n"
      << "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      << "    words=\"" << Join(firsts) << " --help --version\"\n"
      << "  else\n"
      << "    case $typed in\n";
  for (const auto& [group, subs] : groups) {
    // Right after the group's name: its commands, and the options of the
    // command of that name when there is one.
    std::string words = Join(subs);
    for (const Command& c : commands)
      if (group == c.name) words += " " + Join(Options(c));
    out << "    \" " << group << " \") words=\"" << words << "\" ;;\n";
  }
  for (const Command* c : byLength)
    out << "    \" " << c->name << " \"*) words=\"" << Join(Options(*c)) << "\""
        << (TakesFiles(*c) ? "; files=1" : "") << " ;;\n";
  out << "    esac\n"
      << "  fi\n"
      << "  if [ \"$files\" -eq 1 ] && [ \"${cur#-}\" = \"$cur\" ]; then\n"
      << "    compopt -o filenames 2>/dev/null\n"
      << "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
      << "  else\n"
      << "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
      << "  fi\n"
      << "}\n"
      << "complete -F _lumen lumen\n";
  return out.str();
}
