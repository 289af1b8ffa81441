#include "platform/ui/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

bool GetWindowPlacement(const QWidget* w, WINDOWPLACEMENT* placement) {
  if (!w || !placement) return false;
  const QRect r = (w->isMaximized() || w->isFullScreen()) ? w->normalGeometry() : w->geometry();
  placement->flags = 0;
  placement->showCmd = w->isMinimized()   ? SW_SHOWMINIMIZED
                       : w->isMaximized() ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
  placement->left = r.left();
  placement->top = r.top();
  placement->right = r.left() + r.width();
  placement->bottom = r.top() + r.height();
  return true;
}

namespace {

// Marks a window that keeps its template size though its maximum is open.
const char kTemplateSized[] = "lumenTemplateSized";

QMargins FrameMargins(const QWidget* w) {
  const QRect frame = w->frameGeometry(), client = w->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

// A window manager frames a window only once it is shown: the first time
// the frame is known, the window is moved in again with the frame counted.
// Gone after that, or after a while without a frame (no window manager).
class FrameKeeper : public QObject {
public:
  explicit FrameKeeper(QWidget* w) : QObject(w), m_window(w) {
    w->installEventFilter(this);
    QTimer::singleShot(5000, this, &QObject::deleteLater);
  }

protected:
  // The frame arrives with no event of its own: any event of the shown
  // window will do.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object != m_window || !m_window->isVisible()) return false;
    if (event->type() == QEvent::Hide) return false;
    const QMargins frame = FrameMargins(m_window);
    if (frame.isNull() || m_window->isMinimized() || m_window->isMaximized() || !m_window->screen())
      return false;
    const QRect client = m_window->geometry();
    const QRect kept = KeepOnArea(client, frame, m_window->screen()->availableGeometry());
    deleteLater();
    m_window->removeEventFilter(this);
    // Not from inside the event being delivered (a paint, say).
    if (kept != client)
      QTimer::singleShot(0, m_window, [w = m_window, kept] { w->setGeometry(kept); });
    return false;
  }

private:
  QWidget* m_window;
};

}  // namespace

bool SetWindowPlacement(QWidget* w, const WINDOWPLACEMENT& placement) {
  if (!w) return false;
  const QRect r(placement.left, placement.top, placement.right - placement.left,
                placement.bottom - placement.top);
  if (r.width() <= 0 || r.height() <= 0) return false;
  QScreen* screen = QGuiApplication::screenAt(r.center());
  if (!screen) screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  // Known once the window has been shown under a window manager.
  const QMargins margins = FrameMargins(w);
  w->setGeometry(screen ? KeepOnArea(r, margins, screen->availableGeometry()) : r);
  if (margins.isNull()) new FrameKeeper(w);
  ShowWindow(w, placement.showCmd);
  return true;
}

QRect KeepOnArea(const QRect& r, const QMargins& frame, const QRect& area) {
  const QRect outer = r.marginsAdded(frame);
  int dx = 0, dy = 0;
  if (outer.right() > area.right()) dx = area.right() - outer.right();
  if (outer.left() + dx < area.left()) dx = area.left() - outer.left();
  if (outer.bottom() > area.bottom()) dy = area.bottom() - outer.bottom();
  if (outer.top() + dy < area.top()) dy = area.top() - outer.top();
  return r.translated(dx, dy);
}

void ShowWindow(QWidget* w, unsigned showCmd) {
  switch (showCmd) {
    case SW_HIDE:
      w->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      w->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      w->showMaximized();
      break;
    default:
      w->showNormal();
      break;
  }
}

bool ProgramPlacesWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void SetTemplateSize(QWidget* w, const QSize& size) {
  if (ProgramPlacesWindows()) {
    w->setFixedSize(size);
    return;
  }
  // A maximum would make the window refuse the size of a maximized or tiled
  // state, which the compositor takes as a protocol error.
  w->setMinimumSize(size);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  w->resize(size);
  w->setProperty(kTemplateSized, true);
}

bool HasTemplateSize(const QWidget* w) {
  return w->minimumSize() == w->maximumSize() || w->property(kTemplateSized).toBool();
}

void LetWindowGrow(QWidget* w) {
  w->setProperty(kTemplateSized, QVariant());
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  w->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
}

int GetSystemMetrics(SystemMetric metric) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  switch (metric) {
    case SM_CXSCREEN:
      return g.width();
    case SM_CYSCREEN:
      return g.height();
    case SM_CXICON:
    case SM_CYICON:
      return 32;
  }
  return 0;
}
