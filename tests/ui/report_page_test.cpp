// The Report page: first report, appended Sun and Moon sections, rebuilds,
// Clear, the view's popup menu and the start-up probe.
#include "orrery/report/report_doc.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/menu_edit.h"
#include "orrery/ui/note_dlg.h"
#include "orrery/ui/scd_sheet.h"
#include "platform/ui/menu.h"
#include "tests/ui/orrery_fixture.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

namespace {

// Each test gets a shown sheet on the fixture's document whose report page has been refreshed
// once, so the view already holds a report; sheet is a QPointer so the destructor deletes nothing
// if the window has already gone.
class ReportPageTest : public OrreryTest {
protected:
  ReportPageTest() : sheet(new CScdSheet) {
    sheet->SetDocument(&Doc());
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    page().Refresh();
  }
  ~ReportPageTest() override { delete sheet.data(); }
  CReportPage& page() { return sheet->GetReportPage(); }
  CMenuEdit& view() { return *page().GetView(); }
  QString Text() { return view().toPlainText(); }
  QString Selected() { return view().textCursor().selectedText(); }
  // Leaving for page 1 and coming back makes the report page active again, which is how the tests
  // trigger whatever it does on activation.
  void Reactivate() {
    sheet->SetActivePage(1);
    sheet->SetActivePage(0);
  }
  QPointer<CScdSheet> sheet;
};

}  // namespace

TEST_F(ReportPageTest, FirstReportLeavesTheCaretAtTheEndShowingTheBeginning) {
  // Resetting the shared last block position and emptying the view makes the next Refresh write a
  // first report, not an appended section.
  CReportPage::SetLastBlockPositionForTesting(0);
  view().clear();
  page().Refresh();
  ASSERT_FALSE(Text().isEmpty());
  int start = 0, end = 0;
  view().GetSel(start, end);
  EXPECT_EQ(start, view().GetWindowTextLength());
  EXPECT_EQ(end, start);
  EXPECT_EQ(view().verticalScrollBar()->value(), 0);
}

TEST_F(ReportPageTest, AnotherDateAppendsASectionOnceAndHighlightsItsFirstLine) {
  const QString report = Text();
  Doc().SetReportDate(7, 4, 2030);
  Reactivate();
  const QString appended = Text();
  ASSERT_TRUE(appended.startsWith(report));
  ASSERT_GT(appended.size(), report.size());
  // The new section starts where the old text ended, so the recorded block position equals the old
  // length.
  const int block = CReportPage::GetLastBlockPosition();
  EXPECT_EQ(block, report.size());
  const QString firstLine = appended.mid(block).section('\n', 0, 0);
  EXPECT_TRUE(firstLine.contains("2030")) << firstLine.toStdString();
  EXPECT_EQ(Selected().trimmed(), firstLine.trimmed());
  QScrollBar* bar = view().verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());

  // Dropping the selection first shows that the second activation highlights the section's first
  // line again rather than leaving what was there.
  view().SetSel(0, 0);
  Reactivate();  // nothing changed: nothing appended, the same line highlighted
  EXPECT_EQ(Text(), appended);
  EXPECT_EQ(Selected().trimmed(), firstLine.trimmed());
}

TEST_F(ReportPageTest, ChangedNotesRebuildTheReportAndDropAppendedSections) {
  Doc().SetReportDate(7, 4, 2030);
  Reactivate();
  const int block = CReportPage::GetLastBlockPosition();
  CNoteStore* notes = Doc().GetNoteStore();
  // A changed note makes the next activation rebuild the whole report: the 2030 section
  // disappears, yet the recorded block position keeps its value.
  notes->SetDate(CDateTime::GetCurrentTime());
  notes->SetDatedText("Dentist at ten");
  Reactivate();
  EXPECT_TRUE(Text().contains("Dentist at ten"));
  EXPECT_FALSE(Text().contains("2030"));
  EXPECT_EQ(CReportPage::GetLastBlockPosition(), block);
}

TEST_F(ReportPageTest, ButtonsHaveTooltips) {
  for (int id : {int(IDC_CLEAR), int(IDCANCEL), int(ID_HELP_FINDER)})
    EXPECT_FALSE(page().GetDlgItem(id)->toolTip().isEmpty()) << id;
  EXPECT_TRUE(page().GetDlgItem(IDC_REPORT_VIEW)->toolTip().isEmpty());
}

TEST_F(ReportPageTest, ClearShowsTodaysReportAtOnce) {
  Doc().SetReportDate(7, 4, 2030);
  Reactivate();
  ASSERT_TRUE(Text().contains("2030"));
  page().SendCommand(IDC_CLEAR);
  const QString cleared = Text();
  EXPECT_FALSE(cleared.isEmpty());
  EXPECT_FALSE(cleared.contains("2030"));
  Reactivate();
  EXPECT_EQ(Text(), cleared);
}

TEST_F(ReportPageTest, PopupMenuGreysCopyAndSelectAllAndMakesEditNotesBold) {
  // Empty view: nothing to copy or select; caret only at 3: Select All but no Copy; 0 to 5
  // selected: both. Edit Notes stays enabled and is the menu's default in every case.
  struct Case {
    bool empty;
    int start, end;
    bool copy, selectAll;
  } cases[] = {
      {true, 0, 0, false, false},
      {false, 3, 3, false, true},
      {false, 0, 5, true, true},
  };
  for (const Case& c : cases) {
    // Refresh refills the view after the empty case, since the later cases need text to select.
    if (c.empty)
      view().clear();
    else if (Text().isEmpty())
      page().Refresh();
    view().SetSel(c.start, c.end);
    std::unique_ptr<CMenu> menu = CMenu::Load(IDR_REPORT_MENU);
    ASSERT_NE(menu, nullptr);
    view().PrepareMenu(*menu);
    EXPECT_EQ(menu->IsEnabled(ID_EDIT_COPY), c.copy) << c.start << "-" << c.end;
    EXPECT_EQ(menu->IsEnabled(ID_EDIT_SELECT_ALL), c.selectAll) << c.empty;
    EXPECT_TRUE(menu->IsEnabled(ID_EDIT_NOTES));
    EXPECT_EQ(menu->GetDefaultItem(), ID_EDIT_NOTES);
  }
  // After the loop the view holds a report, so Select All must cover its whole length.
  view().OnMenuCommand(ID_EDIT_SELECT_ALL);
  int start = 0, end = 0;
  view().GetSel(start, end);
  EXPECT_EQ(end - start, view().GetWindowTextLength());
}

TEST_F(ReportPageTest, DoubleClickOpensTheNotesOnTodayWithoutSelecting) {
  view().SetSel(0, 0);
  // selected starts as a non-empty string so that a dialog that never opens fails the
  // empty-selection check.
  QString caption, selected = "not asked";
  OnNextModal([&](QWidget* w) {
    if (auto* dialog = qobject_cast<CNoteDlg*>(w))
      caption = dialog->GetDlgItemText(IDC_NOTES_CAPTION);
    selected = Selected();
    w->close();
  });
  QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, QPoint(20, 8));
  EXPECT_EQ(caption.toStdString(), CDateTime::GetCurrentTime().Format("%d %B %Y   %A"));
  EXPECT_EQ(selected, "");
}

TEST_F(ReportPageTest, QuestionMarkButtonThenAClickAsksForTheControlsPopup) {
  ASSERT_TRUE(sheet->HasContextHelpButton());
  QTest::mouseClick(sheet->GetContextHelpButton(), Qt::LeftButton);
  EXPECT_TRUE(IsHelpMode());
  QTest::mouseClick(page().GetDlgItem(IDC_CLEAR), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(IsHelpMode());
  EXPECT_FALSE(Text().isEmpty());  // the click did not clear

  page().GetDlgItem(IDC_CLEAR)->setFocus();
  QTest::keyClick(page().GetDlgItem(IDC_CLEAR), Qt::Key_F1);  // F1: the page's topic
  view().OnMenuCommand(ID_HELP);                              // "&What's This?" alike
  using Call = std::pair<HelpCommand, unsigned long>;
  // The click in help mode asks for the control's popup, while F1 and the menu command both ask
  // for the page's own topic, in that order.
  EXPECT_EQ(help.calls, (std::vector<Call>{{HELP_CONTEXTPOPUP, 0x103E8},
                                           {HELP_CONTEXT, IDD_REPORT},
                                           {HELP_CONTEXT, IDD_REPORT}}));
}

TEST_F(ReportPageTest, StartupProbeWritesItsFiguresOnceTheReportIsShownAndClosesAsCloseDoes) {
  const std::string file = notesDir.file("probe");
  qputenv("LUMEN_STARTUP_PROBE", QByteArray::fromStdString(file));
  QPointer<CScdSheet> probed = new CScdSheet;
  // The variable is read only while the sheet is being built, so it is removed straight after.
  qunsetenv("LUMEN_STARTUP_PROBE");
  probed->SetDocument(&Doc());
  probed->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(probed));
  QTest::qWait(50);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));  // no report yet

  probed->GetReportPage().Refresh();
  // Once the report is shown the probe writes its file and closes the window as Close would, which
  // the QPointer sees as null.
  EXPECT_TRUE(QTest::qWaitFor([&] { return probed.isNull(); }, 5000));
  const QString figures = QString::fromStdString(ReadFileBytes(file));
  EXPECT_TRUE(
      QRegularExpression("^shown_ms=\\d+\\.\\d rss_kb=[1-9]\\d*\n$").match(figures).hasMatch())
      << figures.toStdString();
  EXPECT_NE(app.GetProfileInt("WindowPos", "right", -1), -1);  // placement saved as at Close
  delete probed.data();
}

// A note written by something else past the longest a writer stores, on
// one line without a break: the report shows its beginning and says how
// much is left out (laying out the whole took half a minute).
TEST_F(ReportPageTest, AHugeNoteShowsItsBeginningAndHowMuchIsLeftOut) {
  CNoteStore* notes = Doc().GetNoteStore();
  notes->SetDate(CDateTime::GetCurrentTime());
  // 1 << 20 is 1,048,576 bytes; the message counts 983,040 left out, so 65,536 bytes of the note
  // are shown, which keeps the text under 70,000 characters while the store still holds the whole
  // note.
  const std::string huge = std::string(1 << 20, 'x');
  notes->SetDatedText(huge);
  Reactivate();
  const QString text = Text();
  EXPECT_TRUE(text.contains(QString(1000, 'x') + "\n[... 983,040 more bytes of this note are not "
                                                 "shown here]\n"));
  EXPECT_LT(text.size(), 70000);
  EXPECT_EQ(notes->GetDatedText(), huge);
}
