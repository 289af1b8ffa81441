/*
 * Implements the one help viewer of the run. A history of HelpPage entries with a current position
 * drives Render, which turns the current page into HTML from the help file: a topic's heading and
 * paragraphs, or the contents text followed by a link to every topic. Open records a page and
 * drops any forward entries, while Back and Forward only move the position. BringToFront shows the
 * window, placing it with FitOnScreen only while hidden, and FollowModal ties it to any open modal
 * dialog; eventFilter unties it when that dialog hides.
 */
#include "platform/ui/help_viewer.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// QPointer becomes null once the viewer widget is destroyed, so Instance(true) then makes a fresh
// one.
QPointer<CHelpViewer> g_viewer;

// Splits on blank lines, dropping empty pieces; each paragraph is trimmed and escaped, and its
// single newlines become spaces. For example, "a\nb\n\n\nc" splits into "a\nb" and "\nc" and gives
// "<p>a b</p><p>c</p>".
QString Paragraphs(const QString& text) {
  QString html;
  for (const QString& para : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
    html += QStringLiteral("<p>%1</p>").arg(para.trimmed().toHtmlEscaped().replace('\n', ' '));
  return html;
}

QString Heading(const QString& title) {
  return QStringLiteral("<h2>%1</h2>").arg(title.toHtmlEscaped());
}

QToolButton* MakeButton(QWidget* parent, const QString& text, QStyle::StandardPixmap icon,
                        const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setToolTip(tip);
  return button;
}

// Where a hidden viewer opens: no larger than the free area of the screen
// it opens on, and inside it; the first time centred on the window it helps
// with.
void FitOnScreen(QWidget* viewer) {
  // The parent's top-level window, or else the active window; the viewer itself is never its own
  // anchor.
  QWidget* anchor =
      viewer->parentWidget() ? viewer->parentWidget()->window() : QApplication::activeWindow();
  if (anchor == viewer) anchor = nullptr;
  QScreen* screen = anchor ? anchor->screen() : viewer->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // Room for the title bar and borders the window manager adds.
  const QSize size = viewer->size().boundedTo(room.size() * 0.9);
  QRect r(viewer->pos(), size);
  // WA_Moved is set once the window has a position (setGeometry below sets it), so only the first
  // opening is centred; later ones keep their place and are only clamped.
  if (!viewer->testAttribute(Qt::WA_Moved))
    r.moveCenter(anchor ? anchor->frameGeometry().center() : room.center());
  // spare is never negative because size is bounded to 90% of the room. The title offset is capped
  // at spare.height() so each clamp's lower bound stays at or below its upper bound. For a
  // 1920x1080 room at 0,0 and a 560x440 viewer, left is kept in [0, 1360] and top in [title, 640].
  const QSize spare = room.size() - size;
  const int title =
      std::min(spare.height(), viewer->style()->pixelMetric(QStyle::PM_TitleBarHeight));
  r.moveTopLeft({std::clamp(r.left(), room.left(), room.left() + spare.width()),
                 std::clamp(r.top(), room.top() + title, room.top() + spare.height())});
  viewer->setGeometry(r);
}

}  // namespace

// Returns null when there is no viewer and create is false.
CHelpViewer* CHelpViewer::Instance(bool create) {
  if (!g_viewer && create) g_viewer = new CHelpViewer;
  return g_viewer;
}

CHelpViewer::CHelpViewer()
    : QWidget(nullptr, Qt::Window),
      m_contents(MakeButton(this, QStringLiteral("&Contents"), QStyle::SP_FileDialogContentsView,
                            QStringLiteral("The list of help topics"))),
      m_back(MakeButton(this, QStringLiteral("&Back"), QStyle::SP_ArrowBack,
                        QStringLiteral("Back (Alt+Left)"))),
      m_forward(MakeButton(this, QStringLiteral("&Forward"), QStyle::SP_ArrowForward,
                           QStringLiteral("Forward (Alt+Right)"))),
      m_browser(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("Help"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_contents);
  buttons->addWidget(m_back);
  buttons->addWidget(m_forward);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(m_browser);
  // The browser does not follow links itself; anchorClicked below handles topic: and contents:
  // links.
  m_browser->setOpenLinks(false);
  connect(m_contents, &QToolButton::clicked, this, [this] { Open(HelpPage{}); });
  connect(m_back, &QToolButton::clicked, this, [this] { Back(); });
  connect(m_forward, &QToolButton::clicked, this, [this] { Forward(); });
  connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    bool ok = false;
    // For "topic:12" the path "12" parses to 12. A topic the file lacks resolves with no window
    // topic of its own.
    const unsigned long number = url.path().toULong(&ok);
    if (url.scheme() == QLatin1String("contents"))
      Open(HelpPage{});
    else if (url.scheme() == QLatin1String("topic") && ok)
      Open(ResolveHelpPage(m_file, number, 0));
  });
  const auto shortcut = [this](const QKeySequence& keys, void (CHelpViewer::*go)()) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, go);
  };
  shortcut(QKeySequence::Back, &CHelpViewer::Back);
  // Backspace goes back as well as the platform's Back keys.
  shortcut(QKeySequence(Qt::Key_Backspace), &CHelpViewer::Back);
  shortcut(QKeySequence::Forward, &CHelpViewer::Forward);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
  resize(560, 440);
}

// The window title is the contents title, or "Help" when that title is empty.
void CHelpViewer::SetFile(CHelpFile file) {
  m_file = std::move(file);
  const QString title = m_file.Contents().title;
  setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
}

// Opening the current page again leaves the history as it is but still re-renders and raises the
// window. With history [C, 5, 7] at position 1, Open(9) keeps [C, 5], appends 9 and moves to
// position 2.
void CHelpViewer::Open(const HelpPage& page) {
  if (Current() != page) {
    m_history.resize(m_position + 1);
    m_history.push_back(page);
    m_position = m_history.size() - 1;
  }
  Render();
  BringToFront();
}

void CHelpViewer::Back() {
  if (!CanGoBack()) return;
  --m_position;
  Render();
}

void CHelpViewer::Forward() {
  if (!CanGoForward()) return;
  ++m_position;
  Render();
}

// A contents page, or a topic number the file lacks, renders the contents page with its topic
// links in ascending number order. The Contents button is enabled only while a topic is shown.
void CHelpViewer::Render() {
  const HelpPage& page = Current();
  const HelpTopic* topic = page.contents ? nullptr : m_file.FindTopic(page.topic);
  QString html;
  if (topic) {
    html = Heading(topic->title) + Paragraphs(topic->text);
  } else {
    html = Heading(m_file.Contents().title) + Paragraphs(m_file.Contents().text) +
           QStringLiteral("<ul>");
    for (const auto& [number, t] : m_file.Topics())
      html += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>")
                  .arg(number)
                  .arg(t.title.toHtmlEscaped());
    html += QStringLiteral("</ul>");
  }
  m_browser->setHtml(html);
  m_contents->setEnabled(topic != nullptr);
  m_back->setEnabled(CanGoBack());
  m_forward->setEnabled(CanGoForward());
}

void CHelpViewer::BringToFront() {
  // Runs before show() so the window is shown already tied to any open dialog.
  FollowModal();
  if (isMinimized()) showNormal();
  // Only a hidden viewer is placed, so a visible one stays where the user put it.
  if (!isVisible()) FitOnScreen(this);
  show();
  raise();
  activateWindow();
}

// A modal dialog blocks every window but its own and their transient
// windows: while one is open the viewer is one of the latter.
void CHelpViewer::FollowModal() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == this) modal = nullptr;
  // Nothing changes while the same dialog, or none, is still in front.
  if (m_modal == modal) return;
  if (m_modal) m_modal->removeEventFilter(this);
  m_modal = modal;
  if (modal) modal->installEventFilter(this);
  // Creates the native window so that windowHandle() is not null on the next line.
  winId();  // the window handle
  windowHandle()->setTransientParent(modal ? modal->windowHandle() : nullptr);
}

bool CHelpViewer::eventFilter(QObject* object, QEvent* event) {
  // The dialog is closing: the viewer stays where it is, on its own.
  if (object == m_modal && event->type() == QEvent::Hide && !event->spontaneous()) {
    m_modal->removeEventFilter(this);
    m_modal = nullptr;
    if (windowHandle()) windowHandle()->setTransientParent(nullptr);
  }
  // Events are only watched here, never filtered out.
  return QWidget::eventFilter(object, event);
}
