/*
 * The Info tab shows a bold text loaded from resources and the last sync status. SetSyncStatus
 * stores the status and detail and shows them if the label exists. A status set before the page is
 * created is kept and then shown by OnInitDialog through ShowSyncStatus.
 */
#include "orrery/ui/info_page.h"

#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/about_dlg.h"
#include "platform/strings.h"
#include "platform/ui/text.h"

#include <QApplication>

CInfoPage::CInfoPage(QWidget* parent) : CScdPage(IDD_INFO, parent) {}

bool CInfoPage::OnInitDialog() {
  CScdPage::OnInitDialog();
  FitTemplatePicture(this, *this);
  if (QWidget* text = GetDlgItem(IDC_INFO_TEXT)) {
    // Bold, weight 700, at the application font's point size.
    text->setFont(MakeFaceFont("MS Sans Serif", QApplication::font().pointSize(), 0, 700));
    SetDlgItemText(IDC_INFO_TEXT, FromCrLf(LoadString(IDS_INFO_TEXT)));
  }
  ShowSyncStatus();
  return true;
}

void CInfoPage::SetSyncStatus(const QString& status, const QString& detail) {
  m_syncStatus = status;
  m_syncDetail = detail;
  ShowSyncStatus();
}

void CInfoPage::ShowSyncStatus() {
  QWidget* label = GetDlgItem(IDC_SYNC_STATUS);
  // Before the page is created there is no label; the stored values wait for OnInitDialog.
  if (!label) return;
  SetDlgItemText(IDC_SYNC_STATUS, m_syncStatus);
  // lumen's words may quote what a server sent: shown as text, never as markup.
  label->setToolTip(m_syncDetail.isEmpty()
                        ? QString()
                        : QStringLiteral("<p style='white-space:pre-wrap'>%1</p>")
                              .arg(m_syncDetail.toHtmlEscaped()));
  label->setAccessibleDescription(m_syncDetail);
}

bool CInfoPage::OnCommand(unsigned id) {
  if (id == static_cast<unsigned>(IDC_MORE_INFO)) {
    WinHelp(2, HELP_CONTEXT);
    return true;
  }
  return CScdPage::OnCommand(id);
}
