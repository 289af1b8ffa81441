#include "bench/probe/startup_probe.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

double MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The moment of exec on the monotonic clock, taken while the program is
// loaded (static construction): until then the process has only run, never
// waited, so the CPU time it has used is the time since exec. The kernel's
// own start time (/proc/self/stat) counts in 10 ms ticks only.
const double g_execMs = [] {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return MonotonicMs() - Ms(usage.ru_utime) - Ms(usage.ru_stime);
}();

// VmRSS of /proc/self/status in kB, or -1.
long ResidentKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0 && std::sscanf(line + 6, "%ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// The mean time of one month change on the first tab of window that holds a
// calendar (pages may be made when first shown, so each tab is shown in
// turn until one does): its calendar steps months back, each change drawn
// before the next. -1 when there is no such tab.
double MonthChangeMs(QWidget* window, int months) {
  auto* tabs = window->findChild<QTabWidget*>();
  QCalendarWidget* calendar = nullptr;
  for (int i = 0; tabs && !calendar && i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    calendar = tabs->currentWidget()->findChild<QCalendarWidget*>();
  }
  if (!calendar) return -1;
  window->repaint();
  const double start = MonotonicMs();
  for (int m = 0; m < months; ++m) {
    calendar->showPreviousMonth();
    QCoreApplication::processEvents();
    window->repaint();
  }
  return (MonotonicMs() - start) / months;
}

class CStartupProbe : public QObject {
public:
  CStartupProbe(QPlainTextEdit* view, const QString& file)
      : QObject(view), m_view(view), m_file(file) {
    view->viewport()->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_view->document()->isEmpty() &&
        m_view->window()->isVisible()) {
      watched->removeEventFilter(this);
      // Once this paint has been drawn and flushed to the window.
      QMetaObject::invokeMethod(this, &CStartupProbe::Report, Qt::QueuedConnection);
    }
    return false;
  }

private:
  void Report() {
    const double shownMs = MonotonicMs() - g_execMs;
    QString text = QStringLiteral("shown_ms=%1 rss_kb=%2")
                       .arg(QString::number(shownMs, 'f', 1))
                       .arg(ResidentKb());
    const int months = qEnvironmentVariableIntValue("LUMEN_PROBE_MONTHS");
    if (months > 0 && m_view)
      text += QStringLiteral(" month_ms=%1")
                  .arg(QString::number(MonthChangeMs(m_view->window(), months), 'f', 2));
    text += QLatin1Char('\n');
    QFile out(m_file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
      std::fprintf(stderr, "%s: the start-up probe cannot write '%s': %s\n",
                   qPrintable(QCoreApplication::applicationName()), qPrintable(m_file),
                   qPrintable(out.errorString()));
    out.close();
    if (m_view) m_view->window()->close();
  }

  QPointer<QPlainTextEdit> m_view;
  QString m_file;
};

}  // namespace

void WatchStartup(QPlainTextEdit* view) {
  const QString file = qEnvironmentVariable("LUMEN_STARTUP_PROBE");
  if (view && !file.isEmpty()) new CStartupProbe(view, file);
}
