// lumen reg export, lumen reg import.
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/output.h"
#include "lumen/regfile/regfile.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Errors quote names and text from the registry or the file: shown through
// the terminal's filter.
[[noreturn]] void Fail(const std::string& text) { throw Failure(TextFor(stderr, text)); }

}  // namespace

int RunRegExport(const CommandArgs& argv) {
  const Args args(argv, {}, 0, 1);
  std::string out = std::string(kRegFileHeader) + "\n\n";
  std::string error;
  if (args.Positional().empty()) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      if (!ExportRegistry(root, "", &out, &error)) Fail(error);
  } else {
    HKEY root = nullptr;
    std::string path;
    if (!SplitKeyName(args.Positional()[0], &root, &path))
      throw UsageError("KEY must begin with HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE");
    if (!ExportRegistry(root, path, &out, &error)) Fail(error);
  }
  // Key and value names on a terminal cannot command it; a file or a pipe
  // gets the text as it is.
  if (isatty(fileno(stdout))) out = TextFor(stdout, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunRegImport(const CommandArgs& argv) {
  const Args args(argv, {}, 1, 1);
  const std::string file = args.Positional()[0];
  const std::string text = ReadFileArgument(file);
  std::vector<RegFileKey> keys;
  std::string error;
  if (!ParseRegFile(text, &keys, &error)) Fail(file + ": " + error + "; nothing was changed");
  std::vector<std::string> skipped;
  if (!ApplyRegFile(keys, &skipped, &error)) Fail(error);
  for (const std::string& name : skipped)
    PrintText("lumen reg import: left read-only key [" + name + "] unchanged", stderr);
  return 0;
}
