// Orrery's and Adagio's windows on a real Wayland compositor: run by
// tests/e2e/wayland.sh under a headless weston, skipped on any other
// platform. A maximized state the compositor configures is taken (a window
// that refused it would end the program with a protocol error), positions
// are neither saved nor restored, Move and Size stay out of the window menu.
#include "orrery/notes/note_store.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/about_dlg.h"
#include "orrery/ui/location_dlg.h"
#include "orrery/ui/note_dlg.h"
#include "orrery/ui/scd_sheet.h"
#include "platform/ui/ids.h"
#include "platform/ui/placement.h"
#include "tests/adagio_ui/generator_fixture.h"
#include "tests/ui/orrery_fixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Asks the compositor through Qt (xdg_toplevel.set_maximized) and waits for
// the maximized size it configures.
bool Maximize(QWidget* w) {
  const QSize normal = w->size();
  w->windowHandle()->showMaximized();
  return QTest::qWaitFor([&] { return w->isMaximized() && w->width() > normal.width(); }, 5000);
}

bool Restore(QWidget* w, const QSize& normal) {
  w->windowHandle()->showNormal();
  return QTest::qWaitFor([&] { return !w->isMaximized() && w->size() == normal; }, 5000);
}

// Shows the window, maximizes and restores it; what shows returns the
// geometry of a control, which must not change.
void SurvivesMaximize(QWidget* window, QWidget* control, const char* what) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << what;
  const QSize normal = window->size();
  const QRect placed = control->geometry();
  ASSERT_TRUE(Maximize(window)) << what;
  QTest::qWait(200);  // a refused size would have ended the program by now
  EXPECT_EQ(control->geometry(), placed) << what;
  EXPECT_TRUE(Restore(window, normal)) << what;
  EXPECT_EQ(control->geometry(), placed) << what;
}

class WaylandTest : public OrreryTest {
protected:
  void SetUp() override {
    if (!OnWayland()) GTEST_SKIP() << "needs QT_QPA_PLATFORM=wayland and a compositor";
  }
};

class AdagioWaylandTest : public GeneratorTest {
protected:
  void SetUp() override {
    if (!OnWayland()) GTEST_SKIP() << "needs QT_QPA_PLATFORM=wayland and a compositor";
  }
};

}  // namespace

TEST_F(WaylandTest, OrrerysTemplateSizedWindowsTakeAMaximizedState) {
  ASSERT_TRUE(app.InitWindows(CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  CScdSheet* sheet = app.GetMainWnd();
  ASSERT_NE(sheet, nullptr);
  SurvivesMaximize(sheet, sheet->GetTabControl(), "the main window");

  CAboutDlg about(sheet);
  ASSERT_TRUE(about.Create());
  SurvivesMaximize(&about, about.findChild<QPushButton*>(), "the About box");
  about.hide();

  CLocationDlg location(sheet);
  ASSERT_TRUE(location.Create());
  SurvivesMaximize(&location, location.findChild<QPushButton*>(), "the Location dialog");
  location.hide();
}

TEST_F(AdagioWaylandTest, AdagiosWindowTakesAMaximizedState) {
  CGeneratorDlg& dlg = Start();
  SurvivesMaximize(&dlg, dlg.GetNameBox(), "Adagio's window");
}

// Typed, maximized (the notes boxes take the room), then confirmed: the note
// is on disk.
TEST_F(WaylandTest, ANoteTypedInTheMaximizedNotesDialogIsSaved) {
  const CDateTime day(2026, 5, 4);
  CNoteStore store;
  store.SetDate(day);
  CNoteDlg dialog;
  dialog.SetStore(&store);
  bool grew = false;
  OnNextModal([&](QWidget*) {
    auto* dated = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_DATED_NOTES));
    if (!dated || !QTest::qWaitForWindowExposed(&dialog)) return dialog.reject();
    const int before = dated->height();
    // Not through key events: Qt's input method support crashes without
    // a seat, and the headless compositor has none.
    dated->insertPlainText(QStringLiteral("Typed on Wayland"));
    grew = Maximize(&dialog) && dated->height() > before;
    QTest::qWait(200);
    qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_NOTES_CLOSE))->click();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(grew);
  CNoteStore fresh;
  fresh.SetDate(day);
  EXPECT_EQ(fresh.GetDatedText(), "Typed on Wayland");
}

TEST_F(WaylandTest, APositionIsNeitherRestoredNorSavedAndTheMenuHasNoMoveOrSize) {
  // Saved maximized in an X11 session, at another size: the state is taken,
  // the rectangle stays for the next X11 session.
  const int saved[] = {0, int(SW_SHOWMAXIMIZED), 300, 200, 900, 700};
  const char* names[] = {"flags", "Cmd", "left", "top", "right", "bottom"};
  for (int i = 0; i < 6; ++i) app.WriteProfileInt("WindowPos", names[i], saved[i]);
  ASSERT_TRUE(app.InitWindows(CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  CScdSheet* sheet = app.GetMainWnd();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isMaximized(); }, 5000));
  EXPECT_TRUE(sheet->SavePosition());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(app.GetProfileInt("WindowPos", names[i], -1), saved[i]);

  std::vector<unsigned> ids;
  CMenu* menu = sheet->GetSystemMenu();
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(i));
  for (unsigned id : {SC_MOVE, SC_SIZE, SC_MAXIMIZE})
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
  EXPECT_EQ(std::count(ids.begin(), ids.end(), unsigned(SC_CLOSE)), 1);
}

// A second start's token goes to the compositor with the activation and
// stays out of the environment of programs started later.
TEST_F(WaylandTest, TheActivationTokenIsUsedOnceAndNotPassedOn) {
  ASSERT_TRUE(app.InitWindows(CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  CScdSheet* sheet = app.GetMainWnd();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  app.Activate(QStringLiteral("lumen-test-token"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
  QTest::qWait(100);
  EXPECT_TRUE(sheet->isVisible());
}
