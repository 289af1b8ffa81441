/*
 * The base of the property pages. It turns on bare help topics and gives each control whose string
 * resource contains a newline the text after it as its tooltip. It also routes the help finder
 * command to OnHelpButton and closes help when a page that was created is destroyed.
 */
#include "orrery/ui/scd_page.h"

#include "platform/strings.h"
#include "platform/ui/help.h"

#include <QWidget>

CScdPage::CScdPage(unsigned templateId, QWidget* parent) : CPropertyPage(templateId, parent) {
  // Help topics are numbered by their page's template.
  SetBareHelpTopics(true);
}

CScdPage::~CScdPage() {
  if (IsCreated()) AfxWinHelp(0, HELP_QUIT);
}

bool CScdPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  const DialogTemplate* t = GetTemplate();
  for (size_t i = 0; t && i < t->count; ++i) {
    const int id = t->controls[i].id;
    // Negative identifiers are skipped, because they cannot be string resource numbers.
    if (id < 0) continue;
    const std::string text = LoadString(static_cast<unsigned>(id));
    const size_t newline = text.find('\n');
    if (QWidget* w = GetDlgItem(id); w && newline != std::string::npos)
      w->setToolTip(QString::fromLocal8Bit(text.substr(newline + 1).c_str()));
  }
  return true;
}

bool CScdPage::OnCommand(unsigned id) {
  if (id == ID_HELP_FINDER) {
    OnHelpButton();
    return true;
  }
  return CPropertyPage::OnCommand(id);
}

void CScdPage::OnHelpButton() { WinHelp(0, HELP_FINDER); }
