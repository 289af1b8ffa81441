// The yardstick of Orrery's start: the least Qt program of the same shape, a
// tab widget whose one page is a read-only text view of a few lines, with
// Orrery's start-up probe (LUMEN_STARTUP_PROBE).
#include "bench/probe/startup_probe.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  // The Qt version the programs run with, for the benchmark's header.
  if (argc == 2 && std::strcmp(argv[1], "--qt-version") == 0) {
    std::printf("%s\n", qVersion());
    return 0;
  }
  QApplication app(argc, argv);
  QTabWidget window;
  auto* view = new QPlainTextEdit;
  view->setReadOnly(true);
  view->setPlainText(
      QStringLiteral("Good Morning !\n\n"
                     "The Sun rises at 07:12 am. The Sun sets at 04:31 pm.\n"
                     "The Moon rises at 09:07 am. The Moon sets at 06:36 pm.\n"
                     "Moon Phase: Waxing crescent.  Age: 3 days, 21% full\n"));
  window.addTab(view, QStringLiteral("Report"));
  window.resize(508, 274);  // Orrery's size
  WatchStartup(view);
  window.show();
  return QApplication::exec();
}
