// The main window: system menu, date line, popup menu, placement, About box
// and the Info page.
#include "orrery/report/report_doc.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/about_dlg.h"
#include "orrery/ui/scd_sheet.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/placement.h"
#include "tests/ui/orrery_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QMessageBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <climits>

namespace {

// The sheet is built but not shown here; tests that need it on screen show it themselves, and the
// QPointer lets the destructor skip a window that deleted itself.
class SheetTest : public OrreryTest {
protected:
  SheetTest() : sheet(new CScdSheet) {}
  ~SheetTest() override { delete sheet.data(); }
  QPointer<CScdSheet> sheet;
};

// Separators have ID 0 and are listed as 0 with an empty string, so expected lists can place them
// without reading their text.
std::vector<std::pair<unsigned, QString>> Items(CMenu& menu) {
  std::vector<std::pair<unsigned, QString>> items;
  for (int i = 0; i < menu.GetMenuItemCount(); ++i)
    items.emplace_back(menu.GetMenuItemID(i), menu.GetMenuItemID(i) ? menu.GetMenuString(i) : "");
  return items;
}

}  // namespace

TEST_F(SheetTest, IsCreatedHiddenWithFiveTabsAndWaitOnTheDateLine) {
  ASSERT_TRUE(sheet->IsCreated());
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->windowTitle(), "Lumen Almanac");
  QStringList tabs;
  for (int i = 0; i < sheet->GetTabControl()->count(); ++i)
    tabs << sheet->GetTabControl()->tabText(i);
  // The ampersands are the tabs' mnemonics and are compared as written.
  EXPECT_EQ(tabs, QStringList({"Re&port", "&Dates", "P&laces", "&Options", "&Info"}));
  EXPECT_EQ(sheet->GetDateLine(), "Wait...");
  EXPECT_EQ(sheet->GetDateLineControl()->geometry().top(), 5);
  EXPECT_EQ(sheet->GetDateLineControl()->geometry().bottom(), 37);
  EXPECT_GE(sheet->GetTabControl()->y(), 40);
  EXPECT_TRUE(sheet->HasContextHelpButton());
  // Equal minimum and maximum sizes keep the window at one size.
  EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());
}

TEST_F(SheetTest, SystemMenuHasNoSizeOrMaximizeAndTheAddedItemsInPlace) {
  // Size and Maximize are absent, the two added commands sit between Minimize's separator and
  // Close, and About comes after a second separator.
  const std::vector<std::pair<unsigned, QString>> expected = {
      {SC_RESTORE, "&Restore"},
      {SC_MOVE, "&Move"},
      {SC_MINIMIZE, "Mi&nimize"},
      {0, ""},
      {IDM_PERSONAL_DIRECTORY, "&Set Personal Directory..."},
      {IDM_ACCOUNT, "Ca&lendar Account..."},
      {SC_CLOSE, "&Close\tAlt+F4"},
      {0, ""},
      {IDM_ABOUTBOX, "&About Lumen Almanac"},
  };
  EXPECT_EQ(Items(*sheet->GetSystemMenu()), expected);

  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  // Clicking the system menu button must open this same menu, not a copy.
  QTest::mouseClick(sheet->GetSystemMenuButton(), Qt::LeftButton);
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup, sheet->GetSystemMenu()->GetQMenu());
  popup->close();
}

TEST_F(SheetTest, DateLineIsSetOnlyWhenTheTextDiffers) {
  // SetDateLine reports whether it changed the text; the sheet starts with Wait..., so setting
  // that again returns false.
  EXPECT_FALSE(sheet->SetDateLine("Wait..."));
  EXPECT_TRUE(sheet->SetDateLine("Friday, 14 February 2025 09:30 AM"));
  EXPECT_FALSE(sheet->SetDateLine("Friday, 14 February 2025 09:30 AM"));
  EXPECT_TRUE(sheet->SetDateLine("Friday, 14 February 2025 09:31 AM"));
  EXPECT_EQ(sheet->GetDateLine(), "Friday, 14 February 2025 09:31 AM");

  sheet->show();
  sheet->showMinimized();
  ASSERT_TRUE(sheet->isMinimized());
  // The timer leaves the date line alone while the window is minimized and puts the current time
  // in once it is shown again, which differs from the 2025 text.
  sheet->OnTimer(1);  // minimized: left alone
  EXPECT_EQ(sheet->GetDateLine(), "Friday, 14 February 2025 09:31 AM");
  sheet->showNormal();
  sheet->OnTimer(1);  // shown again: the current time
  EXPECT_NE(sheet->GetDateLine(), "Friday, 14 February 2025 09:31 AM");
}

// The longest dates fit the band whatever face stands in for its own; short
// ones keep the full size.
TEST_F(SheetTest, TheLongestDateLinesFitTheBand) {
  QLabel* line = sheet->GetDateLineControl();
  sheet->SetDateLine("Friday, 1 May 2026 01:00 PM");
  // Long dates shrink the font until they fit the label's contents; going back to a short line
  // must bring back this pixel size.
  const int fullSize = line->font().pixelSize();
  for (const char* text :
       {"Wednesday, 30 September 2026 12:00 PM", "Saturday, 12 December 2026 09:55 PM"}) {
    sheet->SetDateLine(text);
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()),
              line->contentsRect().width())
        << text;
  }
  sheet->SetDateLine("Wait...");
  EXPECT_EQ(line->font().pixelSize(), fullSize);
}

TEST_F(SheetTest, AWindowClosedMinimizedOpensMinimizedWithItsNormalRectangle) {
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  const QRect normal(QPoint(80, 90), sheet->size());
  sheet->setGeometry(normal);
  sheet->showMinimized();
  // Destroying a minimized window saves Cmd as minimized but the rectangle of its normal
  // placement, which the next sheet restores.
  sheet->DestroyWindow();
  EXPECT_EQ(app.GetProfileInt("WindowPos", "Cmd", -1), int(SW_SHOWMINIMIZED));
  EXPECT_EQ(app.GetProfileInt("WindowPos", "left", -1), 80);

  CScdSheet next;
  ASSERT_TRUE(next.RestorePosition());
  EXPECT_TRUE(next.isMinimized());
  next.showNormal();
  EXPECT_EQ(next.geometry(), normal);
}

TEST_F(SheetTest, RightClickShowsPopupMenu128) {
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  sheet->OnContextMenu(sheet, sheet->mapToGlobal(QPoint(10, 10)));
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr);
  QStringList texts;
  for (QAction* a : popup->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, QStringList({"&What's This?", "-", "&About Lumen Almanac"}));
  popup->close();
}

TEST_F(SheetTest, RestorePositionRefusesMissingChangedOrOffScreenPlacements) {
  WINDOWPLACEMENT now;
  ASSERT_TRUE(GetWindowPlacement(sheet, &now));
  const int w = now.right - now.left, h = now.bottom - now.top;
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // A flags of -1 writes nothing, so the first case sees an empty profile. Every other case writes
  // all six values over the last; a rectangle one pixel off the current size, one leaving only 32
  // pixels on the screen, or one whose width overflows an int is refused.
  struct Case {
    const char* what;
    int flags, cmd, left, top, right, bottom;
    bool restored;
  } cases[] = {
      {"nothing saved", -1, -1, -1, -1, -1, -1, false},
      {"left at -1", 0, 1, -1, 10, w - 1, 10 + h, false},
      {"wider", 0, 1, 10, 10, 10 + w + 1, 10 + h, false},
      {"lower", 0, 1, 10, 10, 10 + w, 10 + h - 1, false},
      {"right of the screen", 0, 1, cx - 32, 10, cx - 32 + w, 10 + h, false},
      {"below the screen", 0, 1, 10, cy - 32, 10 + w, cy - 32 + h, false},
      {"left of the screen", 0, 1, -w + 32, 10, 32, 10 + h, false},
      {"beyond 32 bits wide", 0, 1, INT_MIN + 1, 10, INT_MAX, 10 + h, false},
      {"on the screen", 0, 1, 20, 30, 20 + w, 30 + h, true},
      {"saved hidden, shown normally", 0, 0, 20, 30, 20 + w, 30 + h, true},
  };
  for (const Case& c : cases) {
    if (c.flags != -1) {
      const int values[] = {c.flags, c.cmd, c.left, c.top, c.right, c.bottom};
      const char* names[] = {"flags", "Cmd", "left", "top", "right", "bottom"};
      for (int i = 0; i < 6; ++i) app.WriteProfileInt("WindowPos", names[i], values[i]);
    }
    EXPECT_EQ(sheet->RestorePosition(), c.restored) << c.what;
  }
  // The last case leaves the sheet shown at 20,30: a placement saved hidden is still shown
  // normally.
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->geometry().topLeft(), QPoint(20, 30));

  sheet->setGeometry(QRect(QPoint(40, 50), sheet->size()));
  ASSERT_TRUE(sheet->SavePosition());
  EXPECT_EQ(app.GetProfileInt("WindowPos", "left", -1), 40);
  // bottom is top plus the window's height, here 50 + h, and Cmd is written as 1, the value the
  // restoring cases above use.
  EXPECT_EQ(app.GetProfileInt("WindowPos", "bottom", -1), 50 + h);
  EXPECT_EQ(app.GetProfileInt("WindowPos", "Cmd", -1), 1);
}

TEST_F(SheetTest, ClosingSavesThePositionAndDeletesTheWindow) {
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  sheet->setGeometry(QRect(QPoint(60, 70), sheet->size()));
  // DestroyWindow saves the placement, and the test waits up to 2 s for the sheet to be deleted
  // and the QPointer to turn null.
  sheet->DestroyWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 2000));
  EXPECT_EQ(app.GetProfileInt("WindowPos", "top", -1), 70);
}

TEST_F(SheetTest, AboutBoxShowsTheQuotationFileAndTheNotesLocation) {
  sheet->SetDocument(&Doc());
  QStringList texts;
  // The About box is modal, so its texts are read inside the callback that runs once it opens, and
  // it is rejected to let OnSysCommand return.
  OnNextModal([&](QWidget* w) {
    auto* about = static_cast<CAboutDlg*>(w);
    texts << about->GetDlgItemText(IDC_QUOTE_TITLE) << about->GetDlgItemText(IDC_QUOTE_SUBTITLE)
          << about->GetDlgItemText(IDC_NOTES_LOCATION) << about->windowTitle();
    about->reject();
  });
  sheet->OnSysCommand(IDM_ABOUTBOX);
  // With no quotation file the title is empty and the subtitle says so; the notes location ends in
  // a slash.
  EXPECT_EQ(texts,
            QStringList({"", "You have chosen not to display daily quotations.",
                         QString::fromStdString(notesDir.path() + "/"), "About Lumen Almanac"}));
}

TEST_F(SheetTest, InfoPageShowsItsTextPictureAndOpensTopic2) {
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  sheet->SetActivePage(4);
  CInfoPage& info = sheet->GetInfoPage();
  ASSERT_TRUE(info.IsCreated());
  auto* text = qobject_cast<QPlainTextEdit*>(info.GetDlgItem(IDC_INFO_TEXT));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isVisible());
  EXPECT_TRUE(text->font().bold());
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_FALSE(text->toPlainText().isEmpty());
  // Bitmap 144, shown square and within the page: at its own 150 pixels
  // when its box has the room, smaller otherwise.
  bool picture = false;
  for (QLabel* label : info.findChildren<QLabel*>()) {
    const QSizeF shown = label->pixmap().deviceIndependentSize();
    picture = picture || (!label->pixmap().isNull() && shown.width() == shown.height() &&
                          shown.width() > 100 && shown.width() <= 150 &&
                          info.rect().contains(label->geometry()));
  }
  EXPECT_TRUE(picture);
  info.SendCommand(IDC_MORE_INFO);
  info.SendCommand(ID_HELP_FINDER);
  using Call = std::pair<HelpCommand, unsigned long>;
  // More Info asks for topic 2 by context and the finder command opens the finder, each once and
  // in that order.
  EXPECT_EQ(help.calls, (std::vector<Call>{{HELP_CONTEXT, 2}, {HELP_FINDER, 0}}));
}

TEST_F(OrreryTest, WithoutATimerTheWindowIsRefusedAfterItsMessage) {
  // Making the timer fail makes InitWindows show its message and refuse; this test uses the base
  // fixture so that no sheet exists beforehand, and the flag is cleared straight after the call.
  CScdSheet::FailTimerForTesting(true);
  QString text;
  OnNextModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
    w->close();
  });
  EXPECT_FALSE(app.InitWindows(CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  CScdSheet::FailTimerForTesting(false);
  EXPECT_EQ(text, "Insufficient resources.  Shut down some applications and try again.");
  // No main window is kept after the refusal.
  EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST_F(SheetTest, SetPersonalDirectoryMovesTheNotesStore) {
  sheet->SetDocument(&Doc());
  TempDir chosen;
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select a directory to store your personal notes");
    // The real dialog: typing goes in once its folder has loaded, so that
    // nothing it does on loading replaces the typed name.
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    loaded.wait(1000);
    TypeFileName(dialog, chosen.path());
    // accept is called by name, so the dialog takes the typed path as if its button were pressed.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  sheet->OnSysCommand(IDM_PERSONAL_DIRECTORY);
  EXPECT_EQ(Doc().GetNoteStore()->GetDirectory(), chosen.path() + "/");

  // Rejecting the dialog must leave the notes directory where the first choice put it.
  OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  sheet->OnSysCommand(IDM_PERSONAL_DIRECTORY);  // cancelled: nothing changes
  EXPECT_EQ(Doc().GetNoteStore()->GetDirectory(), chosen.path() + "/");
}

TEST_F(SheetTest, F1OnTheTabsOrTheDateBandOpensTheActivePagesHelpAndReportHelpAgrees) {
  // Without the observer and with the real help file, F1 goes to the actual help viewer, and the
  // file is loaded here too to work out which topic each tab should open.
  SetHelpObserverForTesting(nullptr);
  SetHelpFilePath(LUMEN_HELP_FILE);
  CHelpFile file;
  ASSERT_TRUE(file.Load(LUMEN_HELP_FILE, nullptr));
  // An error box instead of help would block the key press: close and note it.
  bool modalShown = false;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modalShown = true;
      modal->close();
    }
  });
  guard.start(20);
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  QWidget* tabBar = sheet->GetTabControl()->tabBar();
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    sheet->SetActivePage(i);
    // Each page's topic comes from its template's ID resolved against the same help file the
    // viewer uses.
    const HelpPage expected = ResolveHelpPage(file, sheet->GetPage(i)->GetTemplate()->id, 0);
    EXPECT_EQ(expected.contents, i == 0) << "page " << i;  // the report page is the contents
    tabBar->setFocus();
    QTest::keyClick(tabBar, Qt::Key_F1);
    ASSERT_NE(CHelpViewer::Instance(false), nullptr);
    EXPECT_EQ(CHelpViewer::Instance(false)->Current(), expected) << "page " << i;
    // The date band takes no focus: F1 with nothing focused asks the window.
    CHelpViewer::Instance(false)->Open(HelpPage{false, 2});
    // With focus cleared the key press is sent to the sheet itself.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QTest::keyClick(sheet, Qt::Key_F1);
    EXPECT_EQ(CHelpViewer::Instance(false)->Current(), expected) << "page " << i;
  }
  sheet->SetActivePage(0);
  CHelpViewer::Instance(false)->Open(HelpPage{false, 2});
  // The report page's finder command opens the contents, and the viewer's title names the help.
  sheet->GetPage(0)->SendCommand(ID_HELP_FINDER);
  EXPECT_TRUE(CHelpViewer::Instance(false)->Current().contents);
  EXPECT_EQ(CHelpViewer::Instance(false)->windowTitle(), "Lumen Almanac Help");
  EXPECT_FALSE(modalShown);
  // Quitting help and clearing the path keep later tests away from the real help file.
  AfxWinHelp(0, HELP_QUIT);
  SetHelpFilePath({});
}

TEST_F(SheetTest, ShiftF10OrTheMenuKeyOnTheTabsOpensTheSystemMenuWhoseMnemonicsWork) {
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  QWidget* tabBar = sheet->GetTabControl()->tabBar();
  // Shift+F10 and the Menu key must each open the sheet's own system menu from the focused tab
  // bar.
  for (auto [key, modifiers] :
       {std::pair{Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}}) {
    tabBar->setFocus();
    QTest::keyClick(tabBar, key, modifiers);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << key;
    EXPECT_EQ(popup, sheet->GetSystemMenu()->GetQMenu());
    popup->close();
  }
  // The About item by its mnemonic, from the keyboard alone.
  QString opened;
  OnNextModal([&](QWidget* w) {
    opened = w->windowTitle();
    w->close();
  });
  tabBar->setFocus();
  QTest::keyClick(tabBar, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  // A pressed in the open menu picks About by its mnemonic; the box may open only after the key
  // press returns, so the test waits up to 3 s for the callback.
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 3000));
  EXPECT_EQ(opened, "About Lumen Almanac");
}
