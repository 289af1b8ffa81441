/*
 * Sets up the About box so its help topics are numbered by its template, then copies the three
 * text fields, with line breaks converted, into their controls.
 */
#include "adagio/app/about_dlg.h"

#include "adagio/res/ui_ids.h"
#include "platform/ui/text.h"

// Help topics are numbered by their window's template.
CGeneratorAboutDlg::CGeneratorAboutDlg(QWidget* parent) : CDialog(IDD_ABOUTBOX, parent) {
  SetBareHelpTopics(true);
}

bool CGeneratorAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_ABOUT_SUBTITLE, FromCrLf(m_subtitle));
  SetDlgItemText(IDC_ABOUT_EDITOR, FromCrLf(m_editor));
  SetDlgItemText(IDC_ABOUT_TITLE, FromCrLf(m_title));
  return true;
}
