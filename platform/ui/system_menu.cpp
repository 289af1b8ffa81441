/*
 * Builds a window's system menu and the ways to open it: an icon button, Alt+Space and, for the
 * scopes given, Shift+F10 and the Menu key. Each opening first sets which items are enabled from
 * the window's minimized, maximized and fixed-size state, then pops the menu up and passes the
 * chosen id to the host's OnSysCommand. The object filters events on the window, to keep the icon
 * button's icon current, and on each scope, where a keyboard context-menu event opens the menu.
 * Controls given to KeepOwnContextMenu get their own context menu from the menu keys instead.
 */
#include "platform/ui/system_menu.h"

#include "platform/ui/placement.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>

namespace {
// Side in pixels of the square icon and "?" buttons that SetCaptionBand places.
const int kCaptionButton = 22;

// False when area has been destroyed (the QPointer is then null) or w is null; otherwise true when
// w is area itself or lies inside it.
bool Within(const QPointer<QWidget>& area, const QWidget* w) {
  return area && w && (area == w || area->isAncestorOf(w));
}
}  // namespace

CSystemMenu::CSystemMenu(CWndHost* host)
    : m_host(host),
      m_window(host->GetWidget()),
      m_iconButton(new QToolButton(m_window)),
      m_helpButton(new QToolButton(m_window)) {
  m_menu.AppendMenu(SC_RESTORE, QStringLiteral("&Restore"));
  // A compositor moves or sizes a window only while a button is held on
  // it: from a menu, Move and Size could do nothing.
  if (ProgramPlacesWindows()) {
    m_menu.AppendMenu(SC_MOVE, QStringLiteral("&Move"));
    m_menu.AppendMenu(SC_SIZE, QStringLiteral("&Size"));
  }
  m_menu.AppendMenu(SC_MINIMIZE, QStringLiteral("Mi&nimize"));
  m_menu.AppendMenu(SC_MAXIMIZE, QStringLiteral("Ma&ximize"));
  m_menu.AppendSeparator();
  m_menu.AppendMenu(SC_CLOSE, QStringLiteral("&Close\tAlt+F4"));

  m_iconButton->setAutoRaise(true);
  m_iconButton->setFocusPolicy(Qt::NoFocus);
  m_iconButton->setToolTip(QStringLiteral("Window menu (Alt+Space)"));
  m_iconButton->setAccessibleName(QStringLiteral("Window Menu"));
  m_iconButton->setIcon(m_window->windowIcon());
  m_iconButton->hide();
  connect(m_iconButton, &QToolButton::clicked, this, [this] { Show(); });

  m_helpButton->setText(QStringLiteral("?"));
  m_helpButton->setFocusPolicy(Qt::NoFocus);
  m_helpButton->setToolTip(QStringLiteral("What's This? (Shift+F1)"));
  m_helpButton->setAccessibleName(QStringLiteral("What's This?"));
  m_helpButton->hide();
  connect(m_helpButton, &QToolButton::clicked, this,
          [this] { m_host->OnSysCommand(SC_CONTEXTHELP); });

  auto* altSpace = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), m_window);
  altSpace->setContext(Qt::WindowShortcut);
  connect(altSpace, &QShortcut::activated, this, [this] { Show(); });
  // The icon button follows the window's icon.
  m_window->installEventFilter(this);
}

CSystemMenu::~CSystemMenu() = default;

void CSystemMenu::UpdateState() {
  const bool minimized = m_window->isMinimized(), maximized = m_window->isMaximized();
  const bool fixed = HasTemplateSize(m_window);
  m_menu.EnableMenuItem(SC_RESTORE, minimized || maximized);
  m_menu.EnableMenuItem(SC_MOVE, !minimized && !maximized);
  m_menu.EnableMenuItem(SC_SIZE, !minimized && !maximized && !fixed);
  m_menu.EnableMenuItem(SC_MINIMIZE, !minimized);
  m_menu.EnableMenuItem(SC_MAXIMIZE, !maximized && !fixed);
}

void CSystemMenu::Show() {
  ShowAt(m_iconButton->isVisible() ? m_iconButton->mapToGlobal(QPoint(0, m_iconButton->height()))
                                   : m_window->mapToGlobal(QPoint(0, 0)));
}

void CSystemMenu::ShowAt(const QPoint& globalPos) {
  UpdateState();
  m_menu.Popup(globalPos, [this](unsigned id) { m_host->OnSysCommand(id); });
}

void CSystemMenu::SetCaptionBand(const QRect& band) {
  // Centres both buttons vertically in the band: a band 30 pixels high at top 10 gives y = 10 +
  // (30 - 22) / 2 = 14.
  const int y = band.top() + (band.height() - kCaptionButton) / 2;
  m_iconButton->setGeometry(band.left(), y, kCaptionButton, kCaptionButton);
  m_iconButton->show();
  // QRect::right() is left + width - 1, so the + 1 makes the button's right edge meet the band's
  // right edge.
  m_helpButton->setGeometry(band.right() - kCaptionButton + 1, y, kCaptionButton, kCaptionButton);
  m_helpButton->setAutoRaise(false);
  QFont font = m_helpButton->font();
  font.setBold(true);
  m_helpButton->setFont(font);
}

void CSystemMenu::PlaceButtons(const QRect& icon, const QRect& help) {
  m_iconButton->setGeometry(icon);
  m_iconButton->show();
  m_helpButton->setGeometry(help);
  m_helpButton->setAutoRaise(true);
  m_helpButton->show();
}

void CSystemMenu::OpenOnMenuKeys(QWidget* scope) {
  // Kept as a QPointer, so a scope destroyed later turns null and no longer matches any object in
  // eventFilter.
  m_scopes.emplace_back(scope);
  // A keyboard context menu event (the Menu key, on some platforms).
  scope->installEventFilter(this);
  for (const QKeySequence& keys :
       {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    auto* shortcut = new QShortcut(keys, scope);
    // A window scope takes the keys anywhere in the window; a plain widget takes them only while
    // it or one of its children has the focus.
    shortcut->setContext(scope->isWindow() ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { OnMenuKey(); });
  }
}

void CSystemMenu::KeepOwnContextMenu(QWidget* control) { m_ownMenus.emplace_back(control); }

void CSystemMenu::OnMenuKey() {
  QWidget* focus = QApplication::focusWidget();
  // The first registered control that holds the focus wins: it gets a keyboard context-menu event
  // at its centre, and the system menu does not open.
  for (const QPointer<QWidget>& control : m_ownMenus) {
    if (!Within(control, focus)) continue;
    const QPoint at = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &event);
    return;
  }
  Show();
}

bool CSystemMenu::eventFilter(QObject* object, QEvent* event) {
  // This filter sees the events of both the window and every scope; the icon update does not
  // consume the event.
  if (object == m_window && event->type() == QEvent::WindowIconChange)
    m_iconButton->setIcon(m_window->windowIcon());
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    for (const QPointer<QWidget>& scope : m_scopes) {
      if (scope == object) {
        Show();
        // Consumed, so the scope does not also handle this context-menu event itself.
        return true;
      }
    }
  }
  return QObject::eventFilter(object, event);
}
