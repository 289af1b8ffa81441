// The UI layer: templates in dialog units, menus, the property sheet's pages,
// the system menu, context help, the up-down control, help files and window
// placement.
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/help.h"
#include "platform/ui/menu.h"
#include "platform/ui/placement.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/session_end.h"
#include "platform/ui/spin_button.h"
#include "platform/ui/system_menu.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_util.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// kAutoBuddy makes up-down 12 take edit 11, the control before it, as its buddy. With
// kSetBuddyInt, it writes its position there as a number. Edit 11 starts hidden by kHidden.
const ControlTemplate kControls[] = {
    {10, ControlKind::Static, "Name", 7, 7, 40, 8, 0, 0},
    {11, ControlKind::Edit, "", 50, 5, 20, 12, kHidden, 0},
    {12, ControlKind::UpDown, "", 70, 5, 10, 12, kAutoBuddy | kSetBuddyInt, 0},
    {IDOK, ControlKind::PushButton, "OK", 100, 30, 50, 14, kDefault, 0},
};
// The entry with no text reads back as an item with id 0.
const MenuItemTemplate kItems[] = {{1, "&One"}, {0, nullptr}, {3, "&Three"}};
// Dialog 501 takes only the first control, the "Name" label.
const DialogTemplate kDialogs[] = {
    {500, "Test", 160, 50, "MS Sans Serif", 8, 0, kControls, std::size(kControls)},
    {501, "Second", 160, 50, "MS Sans Serif", 8, 0, kControls, 1},
};
const MenuTemplate kMenus[] = {{600, kItems, std::size(kItems)}};
// Two dialogs and one menu are registered.
const UiResources kResources = {kDialogs, 2, kMenus, 1, nullptr, nullptr};

class UiLayer : public ::testing::Test {
protected:
  void SetUp() override { SetUiResources(&kResources); }
  void TearDown() override { SetUiResources(nullptr); }
};

class TestDialog : public CDialog {
public:
  TestDialog() : CDialog(500) {}
};

// Counts how often it is initialised, and refuses to be left while allowLeave is false.
class VetoPage : public CPropertyPage {
public:
  explicit VetoPage(unsigned id) : CPropertyPage(id) {}
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  bool OnKillActive() override { return allowLeave; }
  int inits = 0;
  bool allowLeave = true;
};

}  // namespace

// x and cx scale by base width / 4, and y and cy by base height / 8, rounded to nearest. With base
// {7,16}, x 7 gives 12.25, so 12; cx 249 gives 435.75, so 436; y 7 gives 14; cy 117 gives 234.
TEST(DialogUnits, ConvertWithTheFontsBaseUnits) {
  struct Case {
    QSize base;
    int x, y, cx, cy;
    QRect expected;
  } cases[] = {
      {{6, 13}, 4, 8, 4, 8, {6, 13, 6, 13}},
      {{6, 13}, 0, 0, 328, 128, {0, 0, 492, 208}},
      {{7, 16}, 7, 7, 249, 117, {12, 14, 436, 234}},
      {{8, 16}, 1, 1, 0, 0, {2, 2, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DialogUnitsToPixels(c.base, c.x, c.y, c.cx, c.cy), c.expected) << c.cx;
}

TEST(DialogUnits, MissingFacesFallBackToInstalledOnes) {
  // A face that is not installed is reported as some other family. Either way the base units stay
  // usable, with height greater than width.
  for (const char* face : {"MS Sans Serif", "Playbill"}) {
    const QFont font = MakeFaceFont(face, 8);
    EXPECT_TRUE(QFontInfo(font).exactMatch() || QFontInfo(font).family() != QLatin1String(face))
        << face;
    const QSize base = DialogBaseUnits(font);
    EXPECT_GT(base.width(), 2) << face;
    EXPECT_GT(base.height(), base.width()) << face;
  }
  // A cell font asked for 33 pixels is never taller than 33.
  EXPECT_LE(QFontMetrics(MakeCellFont("Playbill", 33)).height(), 33);
}

// The search from the scaled estimate finds the size a step down from the
// largest finds, for cell heights and for texts in a width.
TEST(DialogUnits, FittedSizesAreThoseOfAStepDownSearch) {
  // Reference search: start at largest and go down one pixel at a time while fill exceeds 1 and
  // the size is above smallest.
  auto stepDown = [](QFont font, int largest, int smallest,
                     const std::function<double(const QFont&)>& fill) {
    int pixels = largest;
    for (font.setPixelSize(pixels); pixels > smallest && fill(font) > 1.0;)
      font.setPixelSize(--pixels);
    return pixels;
  };
  const QString text = QStringLiteral("Wednesday, 30 September 2026 12:00 PM");
  for (const char* face : {"MS Sans Serif", "Playbill", "Arial"}) {
    const QFont font = MakeFaceFont(face, 0, 40);
    // The limits lie below, inside and above the 1 to 40 range, so both ends of the search are
    // tested.
    for (int limit : {6, 11, 13, 20, 33, 40, 60}) {
      auto cell = [limit](const QFont& f) { return QFontMetrics(f).height() / double(limit); };
      EXPECT_EQ(FitPixelSize(font, 40, 1, cell), stepDown(font, 40, 1, cell)) << face << limit;
    }
    // A room of 0 makes the fill infinite, so the result must be the smallest size, 8.
    for (int room : {0, 40, 150, 333, 480, 2000}) {
      auto width = [&](const QFont& f) {
        return QFontMetrics(f).horizontalAdvance(text) / double(room);
      };
      EXPECT_EQ(FitPixelSize(font, 33, 8, width), stepDown(font, 33, 8, width)) << face << room;
    }
  }
}

TEST_F(UiLayer, DialogBuildsTheTemplatesControls) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create());
  const QSize base = DialogBaseUnits(dialog.font());
  // The dialog's size is its 160 by 50 template size in pixels, and OK sits at its template
  // rectangle.
  EXPECT_EQ(dialog.size(), DialogUnitsToPixels(base, 0, 0, 160, 50).size());
  EXPECT_EQ(dialog.GetDlgItem(IDOK)->geometry(), DialogUnitsToPixels(base, 100, 30, 50, 14));
  EXPECT_EQ(dialog.GetDlgItemText(10), "Name");
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->isDefault());
  EXPECT_TRUE(dialog.GetDlgItem(11)->isHidden());
  // An unknown id gives null.
  EXPECT_EQ(dialog.GetDlgItem(99), nullptr);

  // The up-down control writes its position into its buddy, within its range.
  auto* spin = qobject_cast<CSpinButton*>(dialog.GetDlgItem(12));
  ASSERT_NE(spin, nullptr);
  ASSERT_EQ(spin->GetBuddy(), dialog.GetDlgItem(11));
  int scrolls = 0;
  spin->onScroll = [&] { ++scrolls; };
  // The range is -2 to 2 from position 1. The first Step moves to 2 and calls onScroll once. The
  // second is already at the maximum, so it neither moves nor calls it. Down then returns to 1.
  spin->SetRange(-2, 2);
  spin->SetPos(1);
  spin->Step(1);
  spin->Step(1);  // at the maximum: no move, no message
  EXPECT_EQ(dialog.GetDlgItemInt(11), 2);
  EXPECT_EQ(scrolls, 1);
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->GetPos(), 1);
}

TEST_F(UiLayer, MenusLoadAndChangeByCommand) {
  std::unique_ptr<CMenu> menu = CMenu::Load(600);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CMenu::Load(601), nullptr);
  // The new id 2 goes before the item with id 3. Inserting before an id that isn't there (9)
  // fails. Deleting id 1 a second time fails because it is gone. The result is 0, 2, 3, 5.
  EXPECT_TRUE(menu->InsertMenu(3, 2, "&Two"));
  EXPECT_FALSE(menu->InsertMenu(9, 4, "&Four"));
  EXPECT_TRUE(menu->DeleteMenu(1));
  EXPECT_FALSE(menu->DeleteMenu(1));
  menu->AppendMenu(5, "&Five");
  std::vector<unsigned> ids;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(i));
  EXPECT_EQ(ids, (std::vector<unsigned>{0, 2, 3, 5}));
  // Items are enabled and made default by id, not by position.
  menu->EnableMenuItem(3, false);
  menu->SetDefaultItem(5);
  EXPECT_FALSE(menu->IsEnabled(3));
  EXPECT_TRUE(menu->IsEnabled(2));
  EXPECT_EQ(menu->GetDefaultItem(), 5u);
}

TEST_F(UiLayer, SheetCreatesPagesOnFirstActivationAndHonoursAVeto) {
  VetoPage first(500), second(501);
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  // Only the first page is initialised on Create. Page 501's title comes from its template.
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(sheet.GetTabControl()->tabText(1), "Second");
  EXPECT_EQ(first.inits, 1);
  EXPECT_FALSE(second.IsCreated());

  // A refused OnKillActive keeps both the sheet's index and the tab bar on page 0.
  first.allowLeave = false;
  EXPECT_FALSE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_EQ(sheet.GetTabControl()->currentIndex(), 0);
  first.allowLeave = true;
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_TRUE(sheet.SetActivePage(0));
  EXPECT_TRUE(sheet.SetActivePage(1));
  // Going back and forth initialises the second page only on its first activation.
  EXPECT_EQ(second.inits, 1);
  // Index 2 is past the last page.
  EXPECT_FALSE(sheet.SetActivePage(2));
}

namespace {
// A sheet that holds its pages as members, as the programs' main windows do;
// the pages log their activations (none may happen while it goes).
class OwningSheet : public CPropertySheet {
public:
  // The pages are members, so C++ destroys them before the CPropertySheet destructor runs. The
  // test checks that no activation or deactivation reaches them while the sheet is deleted.
  explicit OwningSheet(std::vector<int>* activations)
      : CPropertySheet("Owning"), first(500, 0, activations), second(501, 1, activations) {
    AddPage(&first);
    AddPage(&second);
  }
  class Page : public CPropertyPage {
  public:
    Page(unsigned id, int index, std::vector<int>* log)
        : CPropertyPage(id), m_index(index), m_log(log) {}
    bool OnSetActive() override {
      m_log->push_back(m_index);
      return true;
    }
    bool OnKillActive() override {
      // Deactivations log as -1 - index (page 0 logs -1, page 1 logs -2), so they can't be
      // confused with activations 0 and 1.
      m_log->push_back(-1 - m_index);
      return true;
    }

  private:
    int m_index;
    std::vector<int>* m_log;
  };
  Page first, second;
};
}  // namespace

TEST_F(UiLayer, ASheetHoldingItsPagesAsMembersIsDestroyedCleanly) {
  // Run once with each page active at the time of deletion.
  for (int active : {0, 1}) {
    std::vector<int> activations;
    auto* sheet = new OwningSheet(&activations);
    ASSERT_TRUE(sheet->Create());
    ASSERT_TRUE(sheet->SetActivePage(active));
    const std::vector<int> before = activations;
    delete sheet;
    EXPECT_EQ(activations, before) << "active page " << active;
  }
}

TEST_F(UiLayer, WhatsThisClickAsksForTheControlsPopupAndF1ForTheWindowsTopic) {
  HelpRecorder help;
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  bool clicked = false;
  QObject::connect(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK)), &QPushButton::clicked,
                   [&] { clicked = true; });

  // In help mode, the click on OK is taken as a help request, so OK's clicked never fires, and
  // help mode ends.
  dialog.OnSysCommand(SC_CONTEXTHELP);
  EXPECT_TRUE(IsHelpMode());
  QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
  EXPECT_FALSE(clicked);
  EXPECT_FALSE(IsHelpMode());

  dialog.GetDlgItem(IDOK)->setFocus();
  // F1 on OK records a popup request, then the window's topic, 0x20000 plus template id 500.
  QTest::keyClick(dialog.GetDlgItem(IDOK), Qt::Key_F1);
  using Call = std::pair<HelpCommand, unsigned long>;
  EXPECT_EQ(help.calls,
            (std::vector<Call>{{HELP_CONTEXTPOPUP, 0x10001}, {HELP_CONTEXT, 0x20000 + 500}}));
  dialog.hide();
}

// The Help button and F1 must ask for the same topic: 500 when bare, otherwise kHelpTopicBase +
// 500.
TEST_F(UiLayer, AWindowAsksForItsTopicWithTheTopicBaseUnlessItNumbersTopicsBareByTemplate) {
  class HelpDialog : public CDialog {
  public:
    explicit HelpDialog(bool bare) : CDialog(500) { SetBareHelpTopics(bare); }
  };
  for (bool bare : {false, true}) {
    HelpRecorder help;
    HelpDialog dialog(bare);
    ASSERT_TRUE(dialog.Create());
    dialog.SendCommand(ID_HELP);  // the Help button
    dialog.OnHelpInfo(IDOK);      // F1
    const unsigned long topic = bare ? 500 : kHelpTopicBase + 500;
    using Call = std::pair<HelpCommand, unsigned long>;
    EXPECT_EQ(help.calls, (std::vector<Call>{{HELP_CONTEXT, topic}, {HELP_CONTEXT, topic}}))
        << bare;
  }
}

namespace {
// A dialog with its own system menu, recording the system commands.
class MenuDialog : public CDialog {
public:
  MenuDialog() : CDialog(500), menu(this) {}
  // Records each system command instead of carrying it out.
  void OnSysCommand(unsigned id) override { commands.push_back(id); }
  CSystemMenu menu;
  std::vector<unsigned> commands;
};

// Returns the open popup as a QMenu, or null when none is open.
QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
}  // namespace

TEST_F(UiLayer, SystemMenuItemsFollowTheWindowsStateAndGoToOnSysCommand) {
  MenuDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.menu.PlaceButtons({0, 0, 20, 20}, {20, 0, 20, 20});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  CMenu* menu = dialog.menu.GetMenu();
  std::vector<unsigned> ids;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(i));
  // The expected order, with id 0 between Maximize and Close.
  EXPECT_EQ(ids, (std::vector<unsigned>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0,
                                        SC_CLOSE}));

  // A dialog has a fixed size: neither Size nor Maximize, until it may grow.
  for (bool fixed : {true, false}) {
    if (!fixed) dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QTest::mouseClick(dialog.menu.GetIconButton(), Qt::LeftButton);
    ASSERT_EQ(OpenPopup(), menu->GetQMenu());
    EXPECT_FALSE(menu->IsEnabled(SC_RESTORE));
    EXPECT_TRUE(menu->IsEnabled(SC_MOVE));
    EXPECT_TRUE(menu->IsEnabled(SC_MINIMIZE));
    EXPECT_EQ(menu->IsEnabled(SC_SIZE), !fixed);
    EXPECT_EQ(menu->IsEnabled(SC_MAXIMIZE), !fixed);
    OpenPopup()->close();
  }
  // Alt+Space opens the same menu. Action 1 is Move, and it is only recorded. The help button then
  // records SC_CONTEXTHELP, so the icon clicks add nothing.
  QTest::keyClick(&dialog, Qt::Key_Space, Qt::AltModifier);
  ASSERT_EQ(OpenPopup(), menu->GetQMenu());
  menu->GetQMenu()->actions().at(1)->trigger();
  OpenPopup()->close();
  QTest::mouseClick(dialog.menu.GetHelpButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.commands, (std::vector<unsigned>{SC_MOVE, SC_CONTEXTHELP}));
}

// Shift+F10 and the Menu key open the menu in its scope only; a control that
// keeps its own context menu gets that one.
TEST_F(UiLayer, MenuKeysOpenTheSystemMenuInItsScopeAndAControlsOwnMenuOnIt) {
  enum Opens { kNone, kSystem, kOwn };
  struct Case {
    // With OK-button scope, the menu keys open the system menu only when OK has focus. With window
    // scope, they open it from any control except edit 11, which opens its own menu.
    bool windowScope;  // else the OK button alone
    int focus;
    Opens opens;
  } cases[] = {
      {false, IDOK, kSystem},
      {false, 11, kNone},
      {true, IDOK, kSystem},
      {true, 11, kOwn},
  };
  for (const Case& c : cases) {
    MenuDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* edit = dialog.GetDlgItem(11);
    // The template hides edit 11, so it is shown here to take focus.
    edit->show();
    dialog.menu.OpenOnMenuKeys(c.windowScope ? &dialog : dialog.GetDlgItem(IDOK));
    dialog.menu.KeepOwnContextMenu(edit);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget* focus = dialog.GetDlgItem(c.focus);
    for (auto [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}}) {
      focus->setFocus();
      QTest::keyClick(focus, key, modifiers);
      QMenu* popup = OpenPopup();
      const Opens opened = !popup                                       ? kNone
                           : popup == dialog.menu.GetMenu()->GetQMenu() ? kSystem
                                                                        : kOwn;
      EXPECT_EQ(opened, c.opens) << c.windowScope << " " << c.focus << " " << key;
      if (popup) popup->close();
    }
    // The Menu key may come as a keyboard context menu event instead.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, {}, focus->mapToGlobal(QPoint()));
    QApplication::sendEvent(focus, &event);
    EXPECT_EQ(OpenPopup() == dialog.menu.GetMenu()->GetQMenu(), c.opens == kSystem) << c.focus;
    if (OpenPopup()) OpenPopup()->close();
  }
}

TEST(HelpFile, ParsesContentsTopicsAndPopups) {
  CHelpFile file;
  // Lines starting with "#" are skipped, and CR LF becomes LF in topic text. A popup id may be hex
  // or decimal (65537 is 0x10001), and popup text is trimmed. The unknown directive and the topic
  // with the non-numeric id are dropped, leaving 1 topic and 2 popups.
  file.Parse(
      "# comment\n@contents Help\nIntro.\n\n@topic 2 More Info\nFirst.\r\n\r\nSecond.\n"
      "@popup 0x10426\n  Closes.  \n@popup 65537\nOK.\n@unknown 3\nIgnored.\n@topic x Bad\n");
  EXPECT_EQ(file.Contents().title, "Help");
  ASSERT_NE(file.FindTopic(2), nullptr);
  EXPECT_EQ(file.FindTopic(2)->title, "More Info");
  EXPECT_EQ(file.FindTopic(2)->text, "First.\n\nSecond.\n");
  ASSERT_NE(file.FindPopup(0x10426), nullptr);
  EXPECT_EQ(*file.FindPopup(0x10426), "Closes.");
  ASSERT_NE(file.FindPopup(0x10001), nullptr);
  EXPECT_EQ(file.Topics().size(), 1u);
  EXPECT_EQ(file.Popups().size(), 2u);
  EXPECT_EQ(file.FindTopic(3), nullptr);
}

TEST(HelpFile, AMissingFileIsReportedByName) {
  TempDir dir;
  SetHelpFilePath(dir.file("Lumen.hlp"));
  QString shown;
  // Closes whatever modal window appears, keeping the text if it is a message box.
  OnNextModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) shown = box->text();
    w->close();
  });
  // The help file is absent, so the call fails and the message names the full path.
  EXPECT_FALSE(AfxWinHelp(2, HELP_CONTEXT));
  EXPECT_TRUE(shown.contains(QString::fromStdString(dir.file("Lumen.hlp")))) << shown.toStdString();
  SetHelpFilePath({});
}

TEST(Placement, RoundTripsTheNormalRectangle) {
  QWidget w;
  w.setFixedSize(200, 100);
  WINDOWPLACEMENT p;
  p.showCmd = SW_SHOWNORMAL;
  // The rectangle is given as edges: 30 to 230 wide and 40 to 140 high, a 200 by 100 window.
  p.left = 30, p.top = 40, p.right = 230, p.bottom = 140;
  ASSERT_TRUE(SetWindowPlacement(&w, p));
  WINDOWPLACEMENT back;
  ASSERT_TRUE(GetWindowPlacement(&w, &back));
  EXPECT_EQ(back.showCmd, unsigned(SW_SHOWNORMAL));
  EXPECT_EQ(std::vector<int>({back.left, back.top, back.right, back.bottom}),
            std::vector<int>({30, 40, 230, 140}));
  p.right = p.left;  // an empty rectangle is refused
  EXPECT_FALSE(SetWindowPlacement(&w, p));
}

TEST(Placement, KeepsTheWindowAndItsFrameOnTheArea) {
  // The window is moved, never resized, so that it and its frame lie on the area. For
  // {700,500,300,200} with no frame, it lands at 800 - 300 = 500 and 600 - 200 = 400. With the
  // frame's 4-pixel right and bottom edges, that becomes 496 and 396. Off the left and top, the
  // frame's left edge of 4 and caption of 24 set the corner.
  const QRect area(0, 0, 800, 600);
  const QMargins none, frame(4, 24, 4, 4);
  struct Case {
    QRect r;
    QMargins m;
    QPoint at;
  } cases[] = {
      {{100, 100, 300, 200}, frame, {100, 100}},  // already on it
      {{700, 500, 300, 200}, none, {500, 400}},   // off the right and bottom edges
      {{700, 500, 300, 200}, frame, {496, 396}},
      {{-50, -10, 300, 200}, frame, {4, 24}},  // off the left and top: the caption stays reachable
      {{10, 10, 900, 700}, none, {0, 0}},      // larger than the area: its top left corner shows
  };
  for (const Case& c : cases) {
    const QRect kept = KeepOnArea(c.r, c.m, area);
    EXPECT_EQ(kept.topLeft(), c.at) << c.r.x() << "," << c.r.y();
    EXPECT_EQ(kept.size(), c.r.size());
  }
}

TEST(Placement, ARestoredRectanglePartlyOffTheScreenIsMovedIn) {
  QWidget w;
  w.setFixedSize(300, 200);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  WINDOWPLACEMENT p;
  p.showCmd = SW_SHOWNORMAL;
  // The window starts 100 pixels from the right edge and 50 from the bottom, so most of it would
  // be off the screen.
  p.left = area.right() - 100, p.top = area.bottom() - 50;
  p.right = p.left + 300, p.bottom = p.top + 200;
  ASSERT_TRUE(SetWindowPlacement(&w, p));
  EXPECT_TRUE(area.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y();
}

TEST(EditText, ReadsBackWhatWasTypedWithCrLfBreaks) {
  CEdit edit;
  edit.show();
  QTest::keyClicks(&edit, "a");
  // A no-break space is typed as text. It reads back as UTF-8 C2 A0.
  QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(QChar(0x00A0)), {});
  QTest::keyClicks(&edit, "b");
  QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);  // a line break within the paragraph
  QTest::keyClicks(&edit, "c");
  QTest::keyClick(&edit, Qt::Key_Return);
  QTest::keyClicks(&edit, "d");
  // Both the Shift+Return break and the paragraph break read back as CR LF.
  EXPECT_EQ(edit.GetWindowText(),
            "a\xC2\xA0"
            "b\r\nc\r\nd");
  EXPECT_EQ(edit.GetWindowTextLength(), 7);
}

TEST(EditText, TypingAndPastingStopAtTheLimitInBytesButTheProgramsTextIsNotCut) {
  CEdit edit;
  edit.show();
  edit.SetLimitText(10);
  // Typing stops at 10 bytes. After a Backspace leaves 9, Return would need 2 bytes for CR LF, so
  // it is refused.
  QTest::keyClicks(&edit, "abcdefghijkl");
  EXPECT_EQ(edit.GetWindowText(), "abcdefghij");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Return);  // CR LF: two bytes, one left
  EXPECT_EQ(edit.GetWindowText(), "abcdefghi");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QApplication::clipboard()->setText(QStringLiteral("XYZ"));
  // Two more Backspaces leave 7 bytes, so the 3-byte paste exactly fills the limit.
  edit.paste();
  EXPECT_EQ(edit.GetWindowText(), "abcdefgXYZ");
  edit.selectAll();  // a selection makes room for what replaces it
  edit.paste();
  EXPECT_EQ(edit.GetWindowText(), "XYZ");
  // Text set by the program is not cut to the limit.
  edit.SetWindowText("0123456789 and more");
  EXPECT_EQ(edit.GetWindowText(), "0123456789 and more");
}

// Start-up may take long and has nothing to save: a signal before the event
// loop runs ends the program at once; once it runs, the program's own
// ending runs.
TEST(SessionEndDeathTest, ASignalEndsStartUpAtOnceAndTheRunningProgramItsOwnWay) {
  // The threadsafe style runs each death test's child by re-executing the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Before any event loop runs, SIGTERM ends the child by the signal itself, so neither the
  // handler's exit 7 nor _Exit(0) is reached.
  EXPECT_EXIT(
      {
        CSessionEnd end([] { std::_Exit(7); });
        raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  // After qWait has run the event loop, SIGTERM leads to the handler and exit code 7. The second
  // qWait gives it time; _Exit(0) would only be reached if the handler never ran.
  EXPECT_EXIT(
      {
        CSessionEnd end([] { std::_Exit(7); });
        QTest::qWait(20);
        raise(SIGTERM);
        QTest::qWait(5000);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(7), "");
}
