// Window placement and screen metrics. The rectangle is the window's area
// in screen coordinates in its normal (restored) state; right and bottom lie
// one past the last pixel. The window manager's frame is not part of it.
#pragma once

#include <QMargins>
#include <QRect>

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

enum SystemMetric { SM_CXSCREEN, SM_CYSCREEN, SM_CXICON, SM_CYICON };
int GetSystemMetrics(SystemMetric metric);
