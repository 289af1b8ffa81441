// The help viewer: one window for the program's run that shows the help
// file's contents and topics, with Back, Forward and Contents.
//
// It stays usable while a modal dialog is open: shown then, it becomes a
// transient window of that dialog (so the dialog's modality does not block
// it) and stands on its own again when the dialog closes; it is never
// reparented nor moved for it.
#pragma once

#include "platform/ui/help.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QTextBrowser;
class QToolButton;

class CHelpViewer : public QWidget {
public:
  // The viewer of this run; created on first use when create is set. Closed,
  // it is only hidden and keeps its history.
  static CHelpViewer* Instance(bool create);

  void SetFile(CHelpFile file);
  // Shows the page in front and records it in the history.
  void Open(const HelpPage& page);
  const HelpPage& Current() const { return m_history[m_position]; }
  bool CanGoBack() const { return m_position > 0; }
  bool CanGoForward() const { return m_position + 1 < m_history.size(); }
  void Back();
  void Forward();

protected:
  bool eventFilter(QObject* object, QEvent* event) override;

private:
  CHelpViewer();
  void Render();
  void BringToFront();
  void FollowModal();

  QToolButton* m_contents;
  QToolButton* m_back;
  QToolButton* m_forward;
  QTextBrowser* m_browser;
  QPointer<QWidget> m_modal;  // the dialog the viewer is a transient window of
  CHelpFile m_file;
  std::vector<HelpPage> m_history{HelpPage{}};
  size_t m_position = 0;
};
