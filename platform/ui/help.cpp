/*
 * Reads a plain-text help file and shows its pages and popups, and routes F1, Shift+F1 and What's
 * This clicks to the window hosts. CHelpFile::Parse splits the file at lines starting with '@'
 * into a contents page, numbered topics, numbered popups and aliases. AfxWinHelp loads the file
 * from g_helpPath on each request, then shows a popup or opens a page in the shared CHelpViewer.
 * ContextHelpFilter, installed on the application once, keeps g_helpMode in step with Qt's What's
 * This mode and turns events into OnHelpInfo or OnSysCommand calls. An observer from
 * SetHelpObserverForTesting takes the place of all loading and showing.
 */
#include "platform/ui/help.h"

#include "platform/ui/help_viewer.h"
#include "platform/ui/text.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWhatsThis>

#include <optional>

namespace {

std::string g_helpPath;
bool g_helpMode = false;
HelpObserver g_observer;

// "0x1F" is read as hexadecimal and "31" as decimal; an empty or non-numeric text fails.
bool ParseNumber(const QString& text, unsigned long* value) {
  bool ok = false;
  *value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toULong(&ok, 16)
                                                                     : text.toULong(&ok, 10);
  return ok;
}

QWidget* ActiveWindow() { return QApplication::activeWindow(); }

class ContextHelpFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::EnterWhatsThisMode:
        g_helpMode = true;
        break;
      case QEvent::LeaveWhatsThisMode:
        g_helpMode = false;
        break;
      case QEvent::WhatsThis:
        return HandleWhatsThis(object, event);
      case QEvent::KeyPress:
        return HandleKey(object, static_cast<QKeyEvent*>(event));
      default:
        break;
    }
    return false;
  }

private:
  static bool HandleWhatsThis(QObject* object, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(object);
    CWndHost* host = w ? CWndHost::FromWidget(w) : nullptr;
    if (!host) return false;
    // IsHelpMode reports true while OnHelpInfo runs, and the previous state is restored
    // afterwards.
    const bool before = g_helpMode;
    g_helpMode = true;
    const bool handled = host->OnHelpInfo(CWndHost::ControlIdOf(w));
    g_helpMode = before;
    // A click the host does not handle is left to Qt's own What's This handling.
    if (!handled) return false;
    event->accept();
    // One click answers one question, whatever the help call showed.
    QWhatsThis::leaveWhatsThisMode();
    g_helpMode = false;
    return true;
  }
  static bool HandleKey(QObject* object, QKeyEvent* key) {
    if (key->key() != Qt::Key_F1) return false;
    // The focused control asks; with nothing focused, the window does.
    QWidget* focus = QApplication::focusWidget();
    // The key is acted on only by the focus widget, or by a top-level window when nothing has
    // focus, so each other widget the key reaches declines it.
    if (object != focus &&
        (focus || !object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow()))
      return false;
    auto* w = static_cast<QWidget*>(object);
    CWndHost* host = CWndHost::FromWidget(w);
    if (!host) return false;
    // Shift+F1 asks the top-level window's host, or this host when the window has none, for
    // context-help mode.
    if (key->modifiers() & Qt::ShiftModifier) {
      CWndHost* top = CWndHost::FromWidget(w->window());
      (top ? top : host)->OnSysCommand(SC_CONTEXTHELP);
      return true;
    }
    // An F1 the host does not handle returns false, so the key continues as usual.
    return host->OnHelpInfo(CWndHost::ControlIdOf(w));
  }
};

}  // namespace

bool CHelpFile::Load(const std::string& path, QString* error) {
  QFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  const QByteArray bytes = file.readAll();
  return Parse(ToQ(std::string(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

bool CHelpFile::Parse(const QString& source) {
  *this = CHelpFile();
  QString* body = nullptr;
  std::optional<HelpPage> heading;
  for (QString line : source.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    // Lines starting with '#' are skipped even inside a page's text.
    if (line.startsWith('#')) continue;
    if (line.startsWith('@')) {
      const QString kind = line.section(' ', 0, 0);
      const QString rest = line.section(' ', 1).trimmed();
      unsigned long number = 0;
      if (kind == QLatin1String("@also")) {
        // @also maps one more number to the page of the current contents or topic heading; with no
        // heading, or a bad number, the line is dropped.
        if (heading && ParseNumber(rest, &number)) m_aliases[number] = *heading;
        continue;
      }
      // Every other directive ends the current heading, so an @also after a @popup is dropped.
      heading.reset();
      if (kind == QLatin1String("@contents")) {
        m_contents.title = rest;
        body = &m_contents.text;
        heading = HelpPage{};
      } else if (kind == QLatin1String("@topic") && ParseNumber(rest.section(' ', 0, 0), &number)) {
        // A repeated topic number reuses its entry: the title is replaced and the new lines are
        // appended to its text.
        HelpTopic& topic = m_topics[number];
        topic.title = rest.section(' ', 1).trimmed();
        body = &topic.text;
        heading = HelpPage{false, number};
      } else if (kind == QLatin1String("@popup") && ParseNumber(rest, &number)) {
        body = &m_popups[number];
      } else {
        // An unknown directive, or one with a bad number, discards the following lines up to the
        // next directive.
        body = nullptr;
      }
      continue;
    }
    // Each line is kept with a '\n' after it; lines before the first directive are discarded.
    if (body) *body += line + '\n';
  }
  // Popup texts lose surrounding blank lines and space, while topic texts keep theirs.
  for (auto& [number, text] : m_popups) text = text.trimmed();
  return true;
}

const HelpTopic* CHelpFile::FindTopic(unsigned long number) const {
  const auto it = m_topics.find(number);
  return it == m_topics.end() ? nullptr : &it->second;
}

const QString* CHelpFile::FindPopup(unsigned long number) const {
  const auto it = m_popups.find(number);
  return it == m_popups.end() ? nullptr : &it->second;
}

const HelpPage* CHelpFile::FindAlias(unsigned long number) const {
  const auto it = m_aliases.find(number);
  return it == m_aliases.end() ? nullptr : &it->second;
}

void SetHelpFilePath(const std::string& path) { g_helpPath = path; }
const std::string& GetHelpFilePath() { return g_helpPath; }
bool IsHelpMode() { return g_helpMode; }
void SetHelpMode(bool on) { g_helpMode = on; }

void EnterWhatsThisMode() {
  g_helpMode = true;
  QWhatsThis::enterWhatsThisMode();
}

void SetHelpObserverForTesting(HelpObserver observer) { g_observer = std::move(observer); }

HelpPage ResolveHelpPage(const CHelpFile& file, unsigned long topic, unsigned long windowTopic) {
  // The asked topic is tried before the window's, and 0 means none. Example: topic 0 and
  // windowTopic 12, where 12 is an @also under @contents, gives the contents page.
  for (unsigned long number : {topic, windowTopic}) {
    if (!number) continue;
    if (file.FindTopic(number)) return HelpPage{false, number};
    if (const HelpPage* alias = file.FindAlias(number)) return *alias;
  }
  return HelpPage{};
}

unsigned long HelpTopicOf(QWidget* widget) {
  // Walks up through parent widgets, returning the first nonzero HelpTopic; the walk stops at the
  // first widget without a host.
  for (CWndHost* host = widget ? CWndHost::FromWidget(widget) : nullptr; host;
       host = CWndHost::FromWidget(host->GetWidget()->parentWidget()))
    if (const unsigned long topic = host->HelpTopic()) return topic;
  return 0;
}

bool AfxWinHelp(unsigned long data, HelpCommand command, QWidget* anchor) {
  // With an observer set, nothing is loaded or shown, and the call reports success.
  if (g_observer) {
    g_observer(command, data);
    return true;
  }
  if (command == HELP_QUIT) {
    // The viewer is closed only when Instance(false) returns one.
    if (CHelpViewer* viewer = CHelpViewer::Instance(false)) viewer->close();
    return true;
  }
  CHelpFile file;
  QString error;
  // The file is read again on each request, so changes to it appear in the next help call.
  if (!file.Load(g_helpPath, &error)) {
    QMessageBox::warning(ActiveWindow(), QStringLiteral("Help"),
                         QStringLiteral("Cannot open the help file \"%1\": %2.")
                             .arg(QString::fromLocal8Bit(g_helpPath.c_str()), error));
    return false;
  }
  // A number with no popup falls through to opening a page.
  if (command == HELP_CONTEXTPOPUP) {
    if (const QString* text = file.FindPopup(data)) {
      // Under the middle of the anchor's bottom edge, or at the mouse without an anchor.
      const QPoint pos = anchor ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()))
                                : QCursor::pos();
      QWhatsThis::showText(pos, *text, anchor);
      return true;
    }
  }
  // Topics as asked, or the nearest sensible page for what the file lacks.
  HelpPage page;
  if (command != HELP_FINDER) {
    // Only HELP_CONTEXT names a topic; the other commands rely on the anchor's window topic, and
    // HELP_FINDER keeps the default page.
    const unsigned long asked = command == HELP_CONTEXT ? data : 0;
    page = ResolveHelpPage(file, asked, HelpTopicOf(anchor));
  }
  // True only when the exact request was met; a fallback page still opens but the call returns
  // false.
  const bool asAsked = command == HELP_FINDER ||
                       (command == HELP_CONTEXT && (file.FindTopic(data) || file.FindAlias(data)));
  CHelpViewer* viewer = CHelpViewer::Instance(true);
  viewer->SetFile(std::move(file));
  if (anchor) viewer->setWindowIcon(anchor->window()->windowIcon());
  viewer->Open(page);
  return asAsked;
}

void InstallContextHelpFilter() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new ContextHelpFilter(qApp));
}
