// The help file parser: any text parses; every topic and popup it lists is
// found by its number, popups are trimmed, and any topic number resolves to
// a page the file has (or the contents).
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch.h"
#include "platform/ui/help.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch("Lumen.hlp", data, size);
  CHelpFile file;
  QString error;
  FUZZ_CHECK(file.Load(path, &error));
  for (const auto& [number, topic] : file.Topics()) FUZZ_CHECK(file.FindTopic(number) == &topic);
  for (const auto& [number, text] : file.Popups()) {
    FUZZ_CHECK(file.FindPopup(number) == &text);
    FUZZ_CHECK(text == text.trimmed());
  }
  InputCursor in(data, size);
  for (int i = 0; i < 4; ++i) {
    const unsigned long topic = in.Take(4), window = in.Take(4);
    const HelpPage page = ResolveHelpPage(file, topic, window);
    FUZZ_CHECK(page.contents || file.FindTopic(page.topic));
  }
  return 0;
}
