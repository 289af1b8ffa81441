// Window placement and screen metrics. The rectangle is the window's area
// in screen coordinates in its normal (restored) state; right and bottom lie
// one past the last pixel. The window manager's frame is not part of it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

enum : unsigned {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_RESTORE = 9,
  SW_SHOWDEFAULT = 10,
};

struct WINDOWPLACEMENT {
  unsigned flags = 0;
  unsigned showCmd = SW_SHOWNORMAL;  // 1 normal, 2 minimized, 3 maximized
  int left = 0, top = 0, right = 0, bottom = 0;
};

bool GetWindowPlacement(const QWidget* w, WINDOWPLACEMENT* placement);
// Moves the window to the normal rectangle and shows it in the show state.
// A rectangle that does not lie wholly on the available area of its screen
// (after a change of screen or scale) is moved in, its size kept; once a
// window manager has framed the window, again with the frame counted.
bool SetWindowPlacement(QWidget* w, const WINDOWPLACEMENT& placement);
void ShowWindow(QWidget* w, unsigned showCmd);
// The rectangle moved the least that puts it, with the frame margins
// around it, inside area; its left and top edges win when it is larger.
QRect KeepOnArea(const QRect& r, const QMargins& frame, const QRect& area);

// Whether the program may know and set where its windows lie, and move or
// size them from its own menu (X11, and offscreen). False on Wayland: there
// the compositor alone places windows, reports no position, and may impose
// a size (maximized, tiled) that the window must take.
bool ProgramPlacesWindows();
// Gives a window the size its template fixes: a fixed size where the
// program places windows; elsewhere only a minimum, so that a size the
// compositor imposes is taken, the content keeping its template size.
void SetTemplateSize(QWidget* w, const QSize& size);
// Whether the window keeps one size (SetTemplateSize), whatever the platform.
bool HasTemplateSize(const QWidget* w);
// A window made with SetTemplateSize that may grow beyond it after all.
void LetWindowGrow(QWidget* w);

enum SystemMetric { SM_CXSCREEN, SM_CYSCREEN, SM_CXICON, SM_CYICON };
int GetSystemMetrics(SystemMetric metric);
