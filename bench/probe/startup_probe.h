// The start-up probe of the benchmark (bench/run): with LUMEN_STARTUP_PROBE
// naming a file, the first time a text view paints with text on a visible
// window, "shown_ms=... rss_kb=..." goes to that file and the view's window
// is closed as its Close button closes it. With LUMEN_PROBE_MONTHS=N as
// well, before that the window's calendar tab steps N months back and
// "month_ms=..." tells the mean time of one month change.
#pragma once

class QPlainTextEdit;

// Watches view; does nothing when LUMEN_STARTUP_PROBE is unset or empty.
void WatchStartup(QPlainTextEdit* view);
