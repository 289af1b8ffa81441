// The Notes For The Day dialog: moves, the menu's greyed items, Today,
// closing with and without storing, the year change and context help.
#include "orrery/notes/note_store.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/note_dlg.h"
#include "platform/ui/edit.h"
#include "platform/ui/menu.h"
#include "platform/ui/shell.h"
#include "platform/ui/spin_button.h"
#include "tests/ui/orrery_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

// The fixture's dialog edits the fixture's own store, so every check on store sees what the dialog
// wrote. Open has to run before the other helpers are used.
class NoteDlgTest : public OrreryTest {
protected:
  // The store's date is set before Create, so the dialog opens on that day. A failed Create makes
  // the fatal assertion leave only this helper, as gtest does for void helpers.
  void Open(const CDateTime& date) {
    store.SetDate(date);
    dialog.SetStore(&store);
    ASSERT_TRUE(dialog.Create());
  }
  // Writes straight into the two boxes and the check box without touching the store. Only a later
  // move, close or Esc carries this typing into the store, as the tests below show.
  void Type(const QString& dated, const QString& annual, bool remind) {
    dialog.SetDlgItemText(IDC_DATED_NOTES, dated);
    dialog.SetDlgItemText(IDC_ANNUAL_NOTES, annual);
    dialog.CheckDlgButton(IDC_REMIND, remind);
  }
  QString Caption() { return dialog.GetDlgItemText(IDC_NOTES_CAPTION); }
  QString Dated() { return dialog.GetDlgItemText(IDC_DATED_NOTES); }
  // This moves the shared store's date as a side effect, so later reads through store see this
  // day. Use it after the dialog has finished with the day it shows.
  std::string DatedOn(const CDateTime& day) {
    store.SetDate(day);
    return store.GetDatedText();
  }
  CNoteStore store;
  CNoteDlg dialog;
};

// A Saturday, as the first caption checked below confirms.
const CDateTime kMarch5(2005, 3, 5);

}  // namespace

// Offsets count from the day the dialog opened, not from the previous step. Traced: next day 0 to
// 1, next week 1 to 8, previous day 8 to 7, previous week 7 to 0, then the spinner's up arrow 0 to
// 1.
TEST_F(NoteDlgTest, OpensOnTheStoresDateAndMovesByEveryCommand) {
  Open(kMarch5);
  EXPECT_EQ(Caption(), "05 March 2005   Saturday");
  struct Step {
    unsigned command;  // 0: the spin control's up arrow
    int offset;
    const char* caption;
  } steps[] = {
      {ID_NOTES_NEXT_DAY, 1, "06 March 2005   Sunday"},
      {ID_NOTES_NEXT_WEEK, 8, "13 March 2005   Sunday"},
      {ID_NOTES_PREVIOUS_DAY, 7, "12 March 2005   Saturday"},
      {ID_NOTES_PREVIOUS_WEEK, 0, "05 March 2005   Saturday"},
      {0, 1, "06 March 2005   Sunday"},
  };
  // A command of 0 selects the spinner path, so the same table checks that menu commands and the
  // spinner agree.
  for (const Step& s : steps) {
    if (s.command)
      dialog.SendCommand(s.command);
    else
      dialog.GetSpin()->Step(1);
    // On failure the command id is printed; 0 marks the spinner row.
    EXPECT_EQ(dialog.GetDayOffset(), s.offset) << s.command;
    EXPECT_EQ(dialog.GetDlgItemInt(IDC_DAY_OFFSET), s.offset);
    EXPECT_EQ(Caption(), s.caption);
    // Only the date parts are compared, so any time of day held by the store does not matter.
    EXPECT_EQ(store.GetDate().GetDate(), kMarch5.AddDays(s.offset).GetDate());
  }
}

TEST_F(NoteDlgTest, TypedNotesAndTheRemindFlagStayWithTheirDay) {
  Open(kMarch5);
  Type("Call Anna", "Anna's birthday", true);
  // Moving away stores the typing under March 5; March 6 has nothing stored, so the boxes and the
  // check box come up empty.
  dialog.SendCommand(ID_NOTES_NEXT_DAY);
  EXPECT_EQ(Dated(), "");
  EXPECT_EQ(dialog.GetDlgItemText(IDC_ANNUAL_NOTES), "");
  EXPECT_FALSE(dialog.IsDlgButtonChecked(IDC_REMIND));
  // Coming back reloads all three values, the remind flag included, for March 5.
  dialog.SendCommand(ID_NOTES_PREVIOUS_DAY);
  EXPECT_EQ(Dated(), "Call Anna");
  EXPECT_EQ(dialog.GetDlgItemText(IDC_ANNUAL_NOTES), "Anna's birthday");
  EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_REMIND));
}

// The table shows moves that stay within -364..364 days of the opening day. At 357, next week
// reaches 364 and stays enabled; at 360 it would reach 367 and is greyed; at 364 even next day,
// reaching 365, is greyed. The negative side mirrors this.
TEST_F(NoteDlgTest, MenuGreysTheMovesThatWouldLeaveTheRange) {
  Open(kMarch5);
  struct Case {
    int offset;
    bool nextDay, nextWeek, previousDay, previousWeek;
  } cases[] = {
      {0, true, true, true, true},     {357, true, true, true, true},
      {360, true, false, true, true},  {364, false, false, true, true},
      {-360, true, true, true, false}, {-364, true, true, false, false},
  };
  for (const Case& c : cases) {
    // Only the spinner's position is set here, and PrepareMenu's greying follows it.
    dialog.GetSpin()->SetPos(c.offset);
    // A fresh menu is loaded for each case, so enabled states from the previous case cannot carry
    // over.
    std::unique_ptr<CMenu> menu = CMenu::Load(IDR_NOTES_MENU);
    ASSERT_NE(menu, nullptr);
    dialog.PrepareMenu(*menu);
    EXPECT_EQ(menu->IsEnabled(ID_NOTES_NEXT_DAY), c.nextDay) << c.offset;
    EXPECT_EQ(menu->IsEnabled(ID_NOTES_NEXT_WEEK), c.nextWeek) << c.offset;
    EXPECT_EQ(menu->IsEnabled(ID_NOTES_PREVIOUS_DAY), c.previousDay) << c.offset;
    EXPECT_EQ(menu->IsEnabled(ID_NOTES_PREVIOUS_WEEK), c.previousWeek) << c.offset;
    // Today stays enabled at every offset, including both ends of the range.
    EXPECT_TRUE(menu->IsEnabled(ID_NOTES_TODAY));
  }
}

TEST_F(NoteDlgTest, TodayAfter200DaysStartsTheRangeAgainFromToday) {
  const CDateTime now = CDateTime::GetCurrentTime();
  Open(now);
  dialog.GetSpin()->SetPos(200);
  // ShowDay(0) is called so the store follows the spinner's new position before the check.
  dialog.ShowDay(0);
  EXPECT_EQ(store.GetDate().GetDate(), now.AddDays(200).GetDate());
  // Today resets both the dialog's offset and the spinner to 0.
  dialog.SendCommand(ID_NOTES_TODAY);
  EXPECT_EQ(dialog.GetDayOffset(), 0);
  EXPECT_EQ(dialog.GetSpin()->GetPos(), 0);
  // The format gives the caption's layout, with three spaces before the weekday.
  EXPECT_EQ(Caption().toStdString(), now.Format("%d %B %Y   %A"));
  // 364 days is reachable again after Today, so the range is counted from the day Today showed.
  dialog.GetSpin()->SetPos(364);
  dialog.ShowDay(0);
  EXPECT_EQ(store.GetDate().GetDate(), CDateTime::GetCurrentTime().AddDays(364).GetDate());
}

TEST_F(NoteDlgTest, CloseStoresTheDayShownAndSavesItAtOnce) {
  Open(kMarch5);
  Type("left earlier", "", false);
  dialog.SendCommand(ID_NOTES_NEXT_DAY);
  // The day left is on disk as the user moves on.
  CNoteStore other;
  // A second store reading from disk proves the earlier day was written when the dialog moved on,
  // not only kept in memory.
  other.SetDate(kMarch5);
  EXPECT_EQ(other.GetDatedText(), "left earlier");
  dialog.SetDlgItemText(IDC_DATED_NOTES, "line one\nline two");
  dialog.SendCommand(IDC_NOTES_CLOSE);
  // Close ends the dialog with IDOK, unlike Esc, which gives IDCANCEL further down.
  EXPECT_EQ(dialog.result(), int(IDOK));
  // The edit box's line break is stored as CR LF.
  EXPECT_EQ(DatedOn(kMarch5.AddDays(1)), "line one\r\nline two");
  // Nothing is left waiting to be saved once Close returns.
  EXPECT_TRUE(store.GetUnsavedFiles().empty());
  CNoteStore reader;
  reader.SetDate(kMarch5.AddDays(1));
  EXPECT_EQ(reader.GetDatedText(), "line one\r\nline two");
}

// Cancel keeps the dialog open with its typing. Discard closes without storing. Save and Enter
// both store, because Save is the default button.
TEST_F(NoteDlgTest, EscAfterTypingAsksWhetherToSaveAndEachAnswerDoesWhatItSays) {
  struct Case {
    QMessageBox::StandardButton answer;  // NoButton: Enter
    bool closes;
    const char* stored;
  } cases[] = {
      {QMessageBox::Cancel, false, ""},
      {QMessageBox::Discard, true, ""},
      {QMessageBox::Save, true, "typed, then Esc"},
      {QMessageBox::NoButton, true, "typed, then Esc"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty March 5 that is already on disk, so a stored text can only
    // come from that case's answer.
    store.SetDate(kMarch5);
    store.SetDatedText("");
    store.SaveChanges();
    CNoteDlg dlg;
    dlg.SetStore(&store);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    dlg.SetDlgItemText(IDC_DATED_NOTES, "typed, then Esc");
    QString text;
    QMessageBox::StandardButton preset = QMessageBox::NoButton;
    // The handler is registered before the key press that opens the modal box; it records the text
    // and the default button before answering.
    OnNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      text = box->text();
      preset = box->standardButton(box->defaultButton());
      if (c.answer == QMessageBox::NoButton)
        QTest::keyClick(box, Qt::Key_Return);
      else
        box->button(c.answer)->click();
    });
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // Unlike the caption, the question puts a single space between the date and the weekday.
    EXPECT_EQ(text,
              "The notes you typed for 05 March 2005 Saturday are not saved yet.  Save "
              "them before the dialog closes?");
    EXPECT_EQ(preset, QMessageBox::Save);
    EXPECT_EQ(dlg.isVisible(), !c.closes) << c.answer;
    // This check runs before the reader, and DatedOn repoints store at March 5, which the next
    // case's reset expects.
    EXPECT_EQ(DatedOn(kMarch5), c.stored) << c.answer;
    if (c.answer == QMessageBox::Cancel) {
      EXPECT_EQ(dlg.GetDlgItemText(IDC_DATED_NOTES), "typed, then Esc");
    }
    CNoteStore reader;
    reader.SetDate(kMarch5);
    EXPECT_EQ(reader.GetDatedText(), c.stored) << c.answer;
    // This closes the dialog that the Cancel case leaves open; it is called in every case.
    dlg.EndDialog(IDCANCEL);
  }

  // With nothing typed (the day as it was shown), Esc closes at once.
  Open(kMarch5);
  dialog.show();
  // With the day unchanged since it was shown, no question appears, so no modal handler is set.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), int(IDCANCEL));
}

// The second question is handled by a handler registered inside the first one, so it applies to
// the box that Retry brings up. Choose Directory then takes the stubbed folder, and the save there
// succeeds.
TEST_F(NoteDlgTest, ASaveThatFailsAtCloseOffersRetryAndAnotherDirectory) {
  Open(kMarch5);
  Type("precious", "", false);
  // The personal directory is gone and a file stands in its place.
  std::filesystem::remove_all(notesDir.path());
  // A plain file where the notes directory was makes the year file impossible to create.
  WriteFileBytes(notesDir.path(), "not a folder");
  TempDir elsewhere;
  // The folder browser is stubbed to answer with the temporary directory, whatever the prompt or
  // start folder.
  SetFolderBrowserForTesting(
      [&](const QString&, const std::string&) { return std::optional(elsewhere.path()); });
  QString text;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text();
    // Retry first: it fails again and asks again.
    OnNextModal([&](QWidget* again) {
      auto* box2 = qobject_cast<QMessageBox*>(again);
      ASSERT_NE(box2, nullptr);
      for (QAbstractButton* b : box2->buttons())
        if (b->text() == "&Choose Directory...") b->click();
    });
    box->button(QMessageBox::Retry)->click();
  });
  dialog.SendCommand(IDC_NOTES_CLOSE);
  // The stub is removed so later tests get the ordinary folder browser.
  SetFolderBrowserForTesting(nullptr);
  EXPECT_TRUE(text.startsWith(QString::fromStdString(
      "Your notes could not be saved to the file \"" + notesDir.file("Year2005.scd") + "\"")))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Cancel keeps them in Lumen Almanac for now")) << text.toStdString();
  EXPECT_EQ(dialog.result(), int(IDOK));
  // The store keeps the chosen directory with a trailing slash.
  EXPECT_EQ(store.GetDirectory(), elsewhere.path() + "/");
  EXPECT_TRUE(store.GetUnsavedFiles().empty());
  CNoteStore reader;
  reader.SetDate(kMarch5);
  EXPECT_EQ(reader.GetDatedText(), "precious");
  // Removes the plain file written where the directory was.
  std::filesystem::remove(notesDir.path());
}

TEST_F(NoteDlgTest, MovingIntoTheNextYearSavesTheOldYear) {
  Open(CDateTime(2005, 12, 31));
  Type("New Year's Eve", "", false);
  // Crossing from 31 December into the next year writes the old year's file.
  dialog.SendCommand(ID_NOTES_NEXT_DAY);
  EXPECT_EQ(Caption(), "01 January 2006   Sunday");
  EXPECT_TRUE(std::filesystem::exists(notesDir.file("Year2005.scd")));
  dialog.SendCommand(ID_NOTES_PREVIOUS_DAY);
  // The old year's note is found again after coming back across the year.
  EXPECT_EQ(Dated(), "New Year's Eve");
}

TEST_F(NoteDlgTest, ContextHelpAsksForTheControlsPopups) {
  Open(kMarch5);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  for (int id : {IDC_NOTES_CLOSE, IDC_REMIND}) {
    // Help mode is entered afresh before each click. The click at (5, 5) on a control asks for
    // that control's popup instead of acting on it.
    dialog.OnSysCommand(SC_CONTEXTHELP);
    QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton, {}, QPoint(5, 5));
  }
  using Call = std::pair<HelpCommand, unsigned long>;
  // The pairs are in click order, Close first and then Remind.
  EXPECT_EQ(help.calls,
            (std::vector<Call>{{HELP_CONTEXTPOPUP, 0x10426}, {HELP_CONTEXTPOPUP, 0x1043D}}));
  EXPECT_TRUE(dialog.isVisible());  // the click on Close did not close it
  // The click on Remind did not toggle it.
  EXPECT_FALSE(dialog.IsDlgButtonChecked(IDC_REMIND));
  dialog.hide();
}

TEST_F(NoteDlgTest, NotesLeftAsTheyAreKeepTheirBytes) {
  // Bytes the user's charset cannot show, and a lone CR, as older files or
  // other programs may hold them.
  const std::string dated = "caf\xE9 \xFF\rend", annual = "tab\there\r\n\x80";
  // The bytes go into the store before the dialog opens, so the dialog shows them without any
  // typing.
  store.SetDate(kMarch5);
  store.SetDatedText(dated);
  store.SetAnnualText(annual);
  Open(kMarch5);
  // Moving away and back, then closing, stores the day twice without edits; the bytes must come
  // through both unchanged.
  dialog.SendCommand(ID_NOTES_NEXT_DAY);
  dialog.SendCommand(ID_NOTES_PREVIOUS_DAY);
  dialog.SendCommand(IDC_NOTES_CLOSE);
  store.SetDate(kMarch5);
  EXPECT_EQ(store.GetDatedText(), dated);
  EXPECT_EQ(store.GetAnnualText(), annual);
}

TEST_F(NoteDlgTest, ANoteLongerThanTheLimitIsShownShortAndReadOnlyAndKeptWhole) {
  // The note is 9 + 100,000 = 100,009 bytes, so with 65,536 shown, 100,009 − 65,536 = 34,473 bytes
  // are left out, as the message states.
  const std::string longNote = "Minutes\r\n" + std::string(100000, 'x');
  store.SetDate(kMarch5);
  store.SetDatedText(longNote);
  Open(kMarch5);
  auto* dated = qobject_cast<CEdit*>(dialog.GetDlgItem(IDC_DATED_NOTES));
  auto* annual = qobject_cast<CEdit*>(dialog.GetDlgItem(IDC_ANNUAL_NOTES));
  ASSERT_TRUE(dated && annual);
  EXPECT_TRUE(dated->isReadOnly());
  // The stored CR LF is shown as a single line break.
  EXPECT_TRUE(Dated().startsWith("Minutes\nxxx"));
  EXPECT_TRUE(
      Dated().endsWith("[... 34,473 more bytes not shown.  This note is longer than the "
                       "65,536 bytes Lumen Almanac edits, so it is shown read-only and "
                       "kept as it is.]"))
      << Dated().right(120).toStdString();
  // Only the dated box is made read-only; the annual box on the same day stays editable at the
  // usual limit.
  EXPECT_FALSE(annual->isReadOnly());
  EXPECT_EQ(annual->GetLimitText(), kMaxNoteLength);
  dialog.SetDlgItemText(IDC_ANNUAL_NOTES, "typed beside it");

  dialog.SendCommand(ID_NOTES_NEXT_DAY);  // an ordinary day is typed into again
  // Leaving the long note restores editing and the usual limit on the dated box.
  EXPECT_FALSE(dated->isReadOnly());
  EXPECT_EQ(dated->GetLimitText(), kMaxNoteLength);
  dialog.SendCommand(ID_NOTES_PREVIOUS_DAY);
  dialog.SendCommand(IDC_NOTES_CLOSE);
  // Closing on the long day stores the annual typing while the long dated note stays whole.
  EXPECT_EQ(DatedOn(kMarch5), longNote);
  EXPECT_EQ(store.GetAnnualText(), "typed beside it");
  CNoteStore reread;
  // A fresh store confirms the whole note reached the disk.
  reread.SetDate(kMarch5);
  EXPECT_EQ(reread.GetDatedText(), longNote);
}

TEST_F(NoteDlgTest, AYearThatCannotBeSavedKeepsTheDayShownAndItsTyping) {
  Open(CDateTime(2005, 12, 31));
  Type("New Year's Eve", "", false);
  // The personal directory is gone and a file stands in its place.
  std::filesystem::remove_all(notesDir.path());
  WriteFileBytes(notesDir.path(), "not a folder");
  QString text;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text();
    // Answering OK is the only choice offered here: the move is abandoned.
    box->button(QMessageBox::Ok)->click();
  });
  dialog.SendCommand(ID_NOTES_NEXT_DAY);
  EXPECT_TRUE(text.contains(QString::fromStdString(notesDir.file("Year2005.scd"))))
      << text.toStdString();
  // The failed save keeps the dialog on 31 December with its typing and offset 0, instead of
  // moving on.
  EXPECT_EQ(Caption(), "31 December 2005   Saturday");
  EXPECT_EQ(Dated(), "New Year's Eve");
  EXPECT_EQ(dialog.GetDayOffset(), 0);

  std::filesystem::remove(notesDir.path());
  // With the directory back, the same move now saves the old year and goes ahead.
  std::filesystem::create_directories(notesDir.path());
  dialog.SendCommand(ID_NOTES_NEXT_DAY);
  EXPECT_EQ(Caption(), "01 January 2006   Sunday");
  EXPECT_TRUE(std::filesystem::exists(notesDir.file("Year2005.scd")));
}

TEST_F(NoteDlgTest, ArrowAndPageKeysMoveTheDayOutsideTheNotesBoxesWhereReturnMakesANewLine) {
  Open(kMarch5);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  struct Press {
    int control;
    Qt::Key key;
    int offset;
  } presses[] = {
      {IDC_NOTES_CAPTION, Qt::Key_Up, 1},   {IDC_NOTES_CAPTION, Qt::Key_PageUp, 8},
      {IDC_REMIND, Qt::Key_Down, 7},        {IDC_NOTES_CLOSE, Qt::Key_PageDown, 0},
      {IDC_DAY_SPIN, Qt::Key_PageDown, -7}, {IDC_DAY_SPIN, Qt::Key_Up, -6},
      {IDC_DATED_NOTES, Qt::Key_Up, -6},    {IDC_ANNUAL_NOTES, Qt::Key_PageDown, -6},
  };
  for (const Press& p : presses) {
    QWidget* w = dialog.GetDlgItem(p.control);
    w->setFocus();
    QTest::keyClick(w, p.key);
    EXPECT_EQ(dialog.GetDayOffset(), p.offset) << "control " << p.control << " key " << p.key;
  }
  // March 5 minus 6 days is 27 February 2005, a Sunday.
  EXPECT_EQ(Caption(), "27 February 2005   Sunday");

  // Return in either notes box makes a new line and does not close.
  for (int id : {IDC_DATED_NOTES, IDC_ANNUAL_NOTES}) {
    QWidget* box = dialog.GetDlgItem(id);
    box->setFocus();
    // The day at −6 has no notes, so each box starts empty and the text is exactly what is typed
    // here.
    QTest::keyClicks(box, "a");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "b");
    EXPECT_EQ(dialog.GetDlgItemText(id), "a\nb") << id;
  }
  EXPECT_TRUE(dialog.isVisible());
  dialog.EndDialog(IDCANCEL);
}

// Larger than its template, the two notes boxes take the room (the dated
// one the larger share), the controls below and at the right follow, and
// nothing overlaps; it never gets smaller than its template.
TEST_F(NoteDlgTest, GrowsWithTheNotesBoxesTakingTheRoom) {
  Open(kMarch5);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The size before any resize is also the minimum size, so the template size is the floor.
  const QSize base = dialog.size();
  EXPECT_EQ(dialog.minimumSize(), base);
  auto at = [&](int id) { return dialog.GetDlgItem(id)->geometry(); };
  const QRect dated = at(IDC_DATED_NOTES), annual = at(IDC_ANNUAL_NOTES);
  const QRect close = at(IDC_NOTES_CLOSE), remind = at(IDC_REMIND), spin = at(IDC_DAY_SPIN);

  dialog.resize(base + QSize(300, 200));
  const QRect grownDated = at(IDC_DATED_NOTES), grownAnnual = at(IDC_ANNUAL_NOTES);
  EXPECT_EQ(grownDated.width(), dated.width() + 300);
  EXPECT_EQ(grownAnnual.width(), annual.width() + 300);
  // The 200 extra pixels of height are split between the two boxes, with more going to the dated
  // one.
  EXPECT_EQ(grownDated.height() + grownAnnual.height(), dated.height() + annual.height() + 200);
  EXPECT_GT(grownDated.height() - dated.height(), grownAnnual.height() - annual.height());
  EXPECT_LT(grownDated.bottom(), grownAnnual.top());
  // Close follows both the right and the bottom edge, Remind only the bottom, and the spinner only
  // the right.
  EXPECT_EQ(at(IDC_NOTES_CLOSE), close.translated(300, 200));
  EXPECT_EQ(at(IDC_REMIND), remind.translated(0, 200));
  EXPECT_EQ(at(IDC_DAY_SPIN), spin.translated(300, 0));
  EXPECT_LT(grownAnnual.bottom(), at(IDC_REMIND).top());
  // The annual box's label moved with it, above it and below the dated box.
  const QLabel* label = nullptr;
  for (const QLabel* l : dialog.findChildren<QLabel*>())
    if (l->text().startsWith("Annual")) label = l;
  ASSERT_NE(label, nullptr);
  EXPECT_GT(label->geometry().top(), grownDated.bottom());
  EXPECT_LT(label->geometry().bottom(), grownAnnual.top());

  // Asking for less than the template size leaves the dialog at that size, with every control back
  // where it started.
  dialog.resize(base - QSize(50, 50));
  EXPECT_EQ(dialog.size(), base);
  EXPECT_EQ(at(IDC_DATED_NOTES), dated);
  EXPECT_EQ(at(IDC_NOTES_CLOSE), close);
}

// Shift+F10 anywhere in the dialog, and the Menu key in a notes box, open
// the dialog's own menu (the days), not the edit's.
TEST_F(NoteDlgTest, MenuKeysOpenTheDialogsMenuEvenInTheNotesBoxes) {
  Open(kMarch5);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // Reads the active popup, closes it so the next key opens a fresh one, and takes the Next Day
  // item as proof that it was the dialog's menu.
  auto dialogMenuShown = [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    menu->close();
    return items.contains("&Next Day");
  };
  for (int id : {IDC_DATED_NOTES, IDC_ANNUAL_NOTES, IDC_REMIND}) {
    QWidget* w = dialog.GetDlgItem(id);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
    // qWaitFor polls for up to 2 seconds, because the popup appears asynchronously.
    EXPECT_TRUE(QTest::qWaitFor(dialogMenuShown, 2000)) << "Shift+F10 in " << id;
  }
  for (int id : {IDC_DATED_NOTES, IDC_ANNUAL_NOTES}) {
    QWidget* w = dialog.GetDlgItem(id);
    const QPoint at = w->rect().center();
    // The Menu key is sent as a keyboard-reason context menu event at the box's centre.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &key);
    EXPECT_TRUE(QTest::qWaitFor(dialogMenuShown, 2000)) << "the Menu key in " << id;
  }
  dialog.EndDialog(IDCANCEL);
}

// The day spinner's arrows take no focus: the control shows its own.
TEST_F(NoteDlgTest, TheDaySpinnerShowsItsFocusAndIsNamed) {
  Open(kMarch5);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  CSpinButton* spin = dialog.GetSpin();
  // The spinner carries an accessible name of its own.
  EXPECT_EQ(spin->accessibleName(), "Day");
  dialog.GetDlgItem(IDC_DATED_NOTES)->setFocus();
  // The image is taken while another control has focus, so any difference afterwards comes from
  // the spinner's own focus drawing.
  const QImage unfocused = spin->grab().toImage();
  spin->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spin->hasFocus(); }));
  EXPECT_NE(spin->grab().toImage(), unfocused);
  dialog.EndDialog(IDCANCEL);
}
