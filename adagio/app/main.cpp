// Adagio: --help and --version and the display check first, then one
// instance per user; the program ends when its window closes.
#include "adagio/app/generator_app.h"
#include "adagio/app/generator_dlg.h"
#include "common/program_info.h"
#include "common/version.h"

#include <QApplication>

#include <cstdio>

namespace {

// kAdagio supplies both the --help and --version output read by HandleInfoOption and the message
// printed when no graphical session exists.
const ProgramInfo kAdagio = {
    "Adagio",
    "",
    "makes the quotation files that Orrery reads",
    "Adagio compiles a quotation source, a plain-text file written in any editor with\n"
    "one quotation for each day of the year between marker lines, into the quotation\n"
    "file (.day) that Orrery reads for its quotation of the day. The quotation file\n"
    "is written beside its source.\n"
    "\n"
    "It keeps a list of the sources used last, and opens a source in the editor of\n"
    "the user's choice. One Adagio runs for each user: a later start brings the first\n"
    "to the front.\n"
    "\n"
    "Adagio needs a graphical session (X11 or Wayland). In a terminal, 'lumen\n"
    "generate SOURCE' makes the quotation file of a source.\n",
    {
        {"--help", "print this help and end"},
        {"--version", "print the version and end"},
    },
    "Adagio needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "'lumen generate SOURCE' makes a quotation file in a terminal.",
};

}  // namespace

int main(int argc, char** argv) {
  // A status of zero or more means an info option was handled and ends the program with that
  // status; a negative one lets start-up go on.
  if (const int status = HandleInfoOption(kAdagio, argc, argv, LUMEN_VERSION); status >= 0)
    return status;
  // Qt would abort without a platform to show the window on.
  if (!HasGraphicalSession()) {
    std::fprintf(stderr, "%s\n", kAdagio.noDisplay);
    return 1;
  }
  // The QApplication must exist before InitInstance creates any widget.
  QApplication qt(argc, argv);
  CGeneratorApp app;
  // ExitInstance also runs after a failed start, undoing only the steps that completed, and the
  // program returns 0.
  if (!app.InitInstance()) return app.ExitInstance(0);
  // Closing the main window ends the event loop; the queued connection delivers quit from the loop
  // after the finished signal's other handlers have run.
  QObject::connect(app.GetMainWnd(), &QDialog::finished, &qt, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  const int code = QApplication::exec();
  // The destructor calls ExitInstance again, which then does nothing more because m_profileLoaded
  // is already false and the window is gone.
  return app.ExitInstance(code);
}
