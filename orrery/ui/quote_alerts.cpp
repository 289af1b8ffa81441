/*
 * Reports quotation list problems. A load failure taken from the list becomes one warning, or a
 * line on standard error while the session ends. A slot whose file is missing gets a marked title
 * in the lists.
 */
#include "orrery/ui/quote_alerts.h"

#include "orrery/quotes/quote_list.h"
#include "orrery/res/resource.h"
#include "platform/strings.h"
#include "platform/ui/ids.h"
#include "platform/ui/session_end.h"
#include "platform/ui/shell.h"
#include "platform/ui/text.h"

#include <cstdio>

void ShowQuoteFileFailure(QWidget* parent, CQuoteList& quotes) {
  const CQuoteList::LoadFailure failure = quotes.TakeLoadFailure();
  // An empty path means that no failure is pending.
  if (failure.path.empty()) return;
  if (CSessionEnd::IsEnding()) {
    std::fprintf(stderr, "Orrery: the quotation file '%s' %s\n", failure.path.c_str(),
                 failure.missing ? "is missing" : "cannot be read");
    return;
  }
  // A missing file and one that cannot be read get different messages.
  const unsigned id = failure.missing ? IDS_QUOTE_FILE_MISSING : IDS_QUOTE_FILE_BROKEN;
  AfxMessageBox(parent, ToQ(LoadString(id)).arg(ToQ(failure.path)), MB_ICONWARNING,
                ToQ(LoadString(IDS_APP_TITLE)));
}

QString QuoteFileTitle(const CQuoteList& quotes, int slot, const std::string& title) {
  if (!quotes.IsMissing(slot)) return ToQ(title);
  return ToQ(LoadString(IDS_QUOTE_FILE_MISSING_MARK)).arg(ToQ(title));
}
