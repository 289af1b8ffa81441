// lumen quote, lumen generate.
#include "adagio/quote_source.h"
#include "common/gennote.h"
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/output.h"
#include "orrery/quotes/quote_list.h"

#include <cstdio>

// --date gives midnight of that day; otherwise the current time is used. --info prints the title,
// subtitle and cycle length and returns without using the date. An empty quotation prints nothing.
int RunQuote(const CommandArgs& argv) {
  const Args args(argv, {{"--date", true}, {"--info", false}}, 1, 1);
  const CDateTime date =
      args.Has("--date") ? ParseDate(args.Get("--date"), "--date") : CDateTime::GetCurrentTime();
  const std::string path = args.Positional()[0];
  CGenNote doc;
  CFile file;
  if (!ReadQuoteFile(file, path, doc))
    throw Failure("cannot read the quotation file '" + path + "'");
  if (args.Has("--info")) {
    PrintText("Title: " + doc.GetTitle());
    PrintText("Subtitle: " + doc.GetSubtitle());
    std::printf("Cycle length: %d\n", static_cast<int>(doc.GetCycleLength()));
    return 0;
  }
  doc.SetDate(date);
  const std::string quote = doc.GetDailyQuote();
  if (!quote.empty()) PrintText(quote);
  return 0;
}

// With --new, the source is created only when its path does not exist yet. The message goes to
// standard output on success and to standard error on failure, and failure gives exit status 1.
int RunGenerate(const CommandArgs& argv) {
  const Args args(argv, {{"--new", false}}, 1, 1);
  CQuoteSource source(args.Positional()[0]);
  if (args.Has("--new") && !FileExists(args.Positional()[0]) && !source.CheckSource(true))
    throw Failure("cannot create the quotation source '" + args.Positional()[0] + "'");
  std::string message, warning;
  const bool ok = source.Generate(message, &warning);
  // Messages quote the source's markers and name its path.
  PrintText(message, ok ? stdout : stderr);
  if (!warning.empty()) PrintText("lumen generate: " + warning, stderr);
  return ok ? 0 : 1;
}
