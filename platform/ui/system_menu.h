// A window's own system menu, for windows whose title bar belongs to the
// window manager: Restore, Move, Size, Minimize, Maximize, a separator and
// Close (Move and Size only where the program places windows, not on
// Wayland), each enabled as the window's state allows, with an icon button that
// opens it and a "?" button that enters "What's This?" mode. It also opens
// with Alt+Space (which a window manager may keep for itself) and, where
// OpenOnMenuKeys says, with Shift+F10 and the Menu key. Chosen commands go to
// the host's OnSysCommand.
#pragma once

#include "platform/ui/menu.h"

#include <QObject>
#include <QPointer>

#include <vector>

class CWndHost;
class QPoint;
class QRect;
class QToolButton;
class QWidget;

class CSystemMenu : public QObject {
  Q_OBJECT
public:
  // The buttons are made hidden, as children of the host's window.
  explicit CSystemMenu(CWndHost* host);
  ~CSystemMenu() override;

  CMenu* GetMenu() { return &m_menu; }
  // Below the icon button while it shows, else at the window's corner.
  void Show();
  void ShowAt(const QPoint& globalPos);

  // The icon and "?" buttons at the ends of a caption band, the "?" raised
  // as a caption button; shows the icon button only.
  void SetCaptionBand(const QRect& band);
  // Both buttons flat at the given places in the window, and shown.
  void PlaceButtons(const QRect& icon, const QRect& help);
  QToolButton* GetIconButton() const { return m_iconButton; }
  QToolButton* GetHelpButton() const { return m_helpButton; }

  // Shift+F10 and the Menu key open the menu while the focus is in scope (a
  // window: anywhere in it). A control with a context menu of its own gets
  // that menu from them instead.
  void OpenOnMenuKeys(QWidget* scope);
  void KeepOwnContextMenu(QWidget* control);

protected:
  bool eventFilter(QObject* object, QEvent* event) override;

private:
  void UpdateState();
  void OnMenuKey();

  CWndHost* m_host;
  QWidget* m_window;
  CMenu m_menu;
  QToolButton* m_iconButton;
  QToolButton* m_helpButton;
  std::vector<QPointer<QWidget>> m_scopes;
  std::vector<QPointer<QWidget>> m_ownMenus;
};
