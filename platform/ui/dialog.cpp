/*
 * Joins a QDialog to CWndHost, building the controls from a dialog template. Create builds them
 * once, then applies the template's caption, context-help button and size, and calls OnInitDialog,
 * which loads the variables into the controls. OK saves, and it closes the dialog only when
 * UpdateData(true) succeeds. Cancel closes the dialog without saving.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/placement.h"

#include <QContextMenuEvent>
#include <QTimerEvent>

CDialog::CDialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), CWndHost(this), m_templateId(templateId) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

bool CDialog::Create() {
  // Repeated calls, such as DoModal after an explicit Create, do nothing.
  if (m_initialised) return true;
  if (!CreateControls(m_templateId)) return false;
  m_initialised = true;
  setWindowTitle(QString::fromLatin1(GetTemplate()->caption));
  if (GetTemplate()->style & kDlgContextHelp) EnableContextHelpButton();
  SetTemplateSize(this, GetTemplateSize());
  OnInitDialog();
  return true;
}

int CDialog::DoModal() {
  // -1 when the controls could not be built from the template.
  if (!Create()) return -1;
  return exec();
}

void CDialog::EnableContextHelpButton() { setWindowFlag(Qt::WindowContextHelpButtonHint, true); }

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(unsigned id) {
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
  // An ignored event passes on to the parent widget.
  if (!OnContextMenu(childAt(event->pos()), event->globalPos())) event->ignore();
}

void CDialog::timerEvent(QTimerEvent* event) {
  if (!DispatchTimer(event)) QDialog::timerEvent(event);
}
