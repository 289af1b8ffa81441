// Orrery tells what went wrong with the files when it happens, in the window
// that caused it: a place or the options that cannot be saved, a damaged or
// unreadable notes file when it is first read (offering to recover it), a
// quotation file that went missing.
#include "orrery/notes/note_store.h"
#include "orrery/quotes/quote_list.h"
#include "orrery/report/report_doc.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/about_dlg.h"
#include "orrery/ui/location_dlg.h"
#include "orrery/ui/menu_edit.h"
#include "orrery/ui/scd_sheet.h"
#include "platform/registry.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/placement.h"
#include "tests/ui/orrery_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Answers every message box that opens while it lives, each with the next
// of answers (Ok once they run out), and records what they said.
class Told {
public:
  // Each 10 ms tick checks the active modal window; windows that are not message boxes are
  // skipped, so only message boxes are recorded and answered.
  explicit Told(QList<QMessageBox::StandardButton> answers) : m_answers(std::move(answers)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // m_last keeps a box that is still closing from being recorded and answered a second time; a
      // box lacking the chosen button is left open and is not tried again.
      if (!box || box == m_last) return;
      m_last = box;
      texts << box->text();
      // Answers are used in order: Told({Yes}) clicks Yes on the first box and Ok on the second
      // and any later one.
      const auto answer = m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
      if (QAbstractButton* button = box->button(answer)) button->click();
    });
    m_timer.start(10);
  }
  // Waits until n messages were told, then a little longer for more.
  bool WaitFor(int n) {
    // qWaitFor processes events while it polls, for at most 5000 ms, so the timer can answer boxes
    // during the wait.
    const bool reached = QTest::qWaitFor([&] { return texts.size() >= n; }, 5000);
    // The extra 100 ms lets a surplus message appear, so callers can check that exactly n were
    // shown; only whether n was reached is returned.
    QTest::qWait(100);
    return reached;
  }
  QStringList texts;

private:
  QList<QMessageBox::StandardButton> m_answers;
  QTimer m_timer;
  // A QPointer turns null once its box is deleted, so a later box that happens to reuse the same
  // address is still answered.
  QPointer<QMessageBox> m_last;
};

class ToldAtOnceTest : public OrreryTest {
protected:
  // Both hives are made writable before ExitInstance, so the exit runs with writable settings even
  // after a test stopped while a hive was read-only.
  ~ToldAtOnceTest() override {
    RegSetHiveReadOnlyForTesting(HKEY_CURRENT_USER, false);
    RegSetHiveReadOnlyForTesting(HKEY_LOCAL_MACHINE, false);
    app.ExitInstance();
  }
  CScdSheet& Start() {
    EXPECT_TRUE(app.InitInstance("", CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
    return *app.GetMainWnd();
  }
  QString Report() { return app.GetMainWnd()->GetReportPage().GetView()->toPlainText(); }
};

// A year file with "Month m" on the 10th of every month, cut inside June.
std::string DamagedYear(const TempDir& dir, int year) {
  // Each month takes 45 + 1 + 7 + 4 + 105 = 162 bytes for "Month 1" to "Month 9": a length byte
  // (7), the text, then zero padding.
  std::string bytes;
  for (int m = 1; m <= 12; ++m) {
    const std::string text = "Month " + std::to_string(m);
    bytes += std::string(9 * 5, '\0');
    bytes += static_cast<char>(text.size()) + text + std::string(4, '\0');
    bytes += std::string(21 * 5, '\0');
  }
  // The cut keeps only "Mon" of June's text, so months 1 to 5 stay whole: this is the "5 of 12"
  // the recovery test expects.
  const std::string cut = bytes.substr(0, bytes.find("Month 6") + 3);
  WriteFileBytes(dir.file(CNoteStore::YearFileName(year)), cut);
  return cut;
}

}  // namespace

TEST_F(ToldAtOnceTest, APlaceThatCannotBeSavedIsToldInTheDialogWithRetry) {
  CScdSheet& sheet = Start();
  // The hive becomes read-only only after start, so saving the place fails but starting does not.
  RegSetHiveReadOnlyForTesting(HKEY_LOCAL_MACHINE, true);
  QStringList texts;
  bool inDialog = false;
  OnNextModal([&](QWidget* w) {
    auto* dialog = dynamic_cast<CLocationDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->SetDlgItemText(IDC_LOCATION_NAME, "Porto");
    // This is scheduled while the location dialog is modal, so it waits for the next window: the
    // error box.
    OnNextModal([&](QWidget* m) {
      auto* box = qobject_cast<QMessageBox*>(m);
      ASSERT_NE(box, nullptr);
      texts << box->text();
      inDialog = box->parentWidget() == dialog;
      // The hive is writable again before Retry is clicked, so the retry succeeds.
      RegSetHiveReadOnlyForTesting(HKEY_LOCAL_MACHINE, false);
      box->button(QMessageBox::Retry)->click();
    });
    dialog->SendCommand(IDC_LOCATION_SAVE);
    dialog->SendCommand(IDC_LOCATION_CLOSE);
  });
  ASSERT_TRUE(sheet.SetActivePage(2));
  // The location dialog runs modally inside this call, so texts is filled by the time the call
  // returns.
  sheet.GetMapPage().SendCommand(IDC_NEW_PLACE);
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].startsWith("Your place could not be saved.\r\n\r\nthe settings file '"))
      << texts[0].toStdString();
  EXPECT_TRUE(
      texts[0].endsWith("Cancel keeps it in Lumen Almanac for now, which tries "
                        "again when it closes."));
  EXPECT_TRUE(inDialog);
  // A new CLocationStore reads from the settings, so this shows what Retry wrote rather than what
  // is held in memory.
  EXPECT_STREQ(CLocationStore().GetHome().name, "Porto");  // on disk before the exit
  // The successful retry leaves nothing still to be written at exit.
  EXPECT_FALSE(app.GetPlaces()->IsModified());
}

TEST_F(ToldAtOnceTest, OptionsAreSavedWhenThePageIsLeftAndAFailureIsToldThere) {
  CScdSheet& sheet = Start();
  COptionPage& page = sheet.GetOptionPage();
  ASSERT_TRUE(sheet.SetActivePage(3));
  page.CheckDlgButton(IDC_SUN, false);
  page.SetDlgItemText(IDC_FIRST_NAME, "Ada");
  ASSERT_TRUE(sheet.SetActivePage(0));
  // A default of -1 separates a missing value from the written 0.
  EXPECT_EQ(app.GetProfileInt("Options", "Sun", -1), 0);
  EXPECT_EQ(app.GetProfileString("Options", "Name", ""), "Ada");
  EXPECT_FALSE(Report().contains("The Sun rises"));

  // The settings cannot be written: told on leaving, Retry writes them.
  ASSERT_TRUE(sheet.SetActivePage(3));
  page.CheckDlgButton(IDC_MOON, false);
  RegSetHiveReadOnlyForTesting(HKEY_CURRENT_USER, true);
  QStringList texts;
  bool onPage = false;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    texts << box->text();
    onPage = box->parentWidget() == &page;
    RegSetHiveReadOnlyForTesting(HKEY_CURRENT_USER, false);
    box->button(QMessageBox::Retry)->click();
  });
  // Leaving the page is what saves the options, so the error box opens during this call.
  ASSERT_TRUE(sheet.SetActivePage(0));
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].startsWith("Your options could not be saved.\r\n\r\nthe settings file '"))
      << texts[0].toStdString();
  EXPECT_TRUE(onPage);
  EXPECT_EQ(app.GetProfileInt("Options", "Moon", -1), 0);
}

TEST_F(ToldAtOnceTest, ADamagedNotesFileIsToldAtStartAndItsWholeMonthsRecoveredAtOnce) {
  // Fixing the time in March 2026 makes the start read Year2026.scd.
  CDateTime::FixCurrentTime(CDateTime(2026, 3, 10, 9, 0, 0));
  const std::string file = notesDir.file("Year2026.scd");
  const std::string cut = DamagedYear(notesDir, 2026);
  // Yes answers the damage box; the recovery report that follows gets Ok.
  Told told({QMessageBox::Yes});
  Start();
  ASSERT_TRUE(told.WaitFor(2));
  ASSERT_EQ(told.texts.size(), 2);
  EXPECT_EQ(told.texts[0].toStdString(),
            "The notes file \"" + file +
                "\" is damaged, so Lumen Almanac shows no notes from it.\r\n\r\nRecover the months "
                "that can still be read?  Yes shows them now and saves them in its place, "
                "keeping the damaged file beside it; No leaves the file as it is.");
  std::string kept;
  for (const auto& e : fs::directory_iterator(notesDir.path()))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) kept = e.path();
  ASSERT_FALSE(kept.empty());
  // The damaged file is kept byte for byte as it was found.
  EXPECT_EQ(ReadFileBytes(kept), cut);
  EXPECT_EQ(told.texts[1].toStdString(), "5 of 12 months were recovered from \"" + file +
                                             "\" and are shown now.  The damaged file is kept "
                                             "as \"" +
                                             kept + "\".");
  EXPECT_TRUE(Report().contains("Month 3")) << Report().toStdString();
  CNoteStore reader;
  // A new store reads May from the rewritten file, which shows the recovery was saved and not only
  // shown.
  reader.SetDate(CDateTime(2026, 5, 10));
  EXPECT_EQ(reader.GetDatedText(), "Month 5");
}

TEST_F(ToldAtOnceTest, ADamagedFileLeftAsItIsIsToldOnlyOnce) {
  CDateTime::FixCurrentTime(CDateTime(2026, 3, 10, 9, 0, 0));
  const std::string cut = DamagedYear(notesDir, 2026);
  Told told({QMessageBox::No});
  CScdSheet& sheet = Start();
  ASSERT_TRUE(told.WaitFor(1));
  // Read again by the Dates page and the timer: no second message.
  ASSERT_TRUE(sheet.SetActivePage(1));
  // The Dates page and the timer both read the notes again; qWait gives a second message time to
  // appear.
  sheet.OnTimer(1);
  QTest::qWait(100);
  EXPECT_EQ(told.texts.size(), 1);
  // After No, the damaged file is left untouched on disk.
  EXPECT_EQ(ReadFileBytes(notesDir.file("Year2026.scd")), cut);
  EXPECT_FALSE(Report().contains("Month 3"));
}

TEST_F(ToldAtOnceTest, ANotesFileThatCannotBeOpenedIsNamedWithTheReason) {
  // A folder in place of the annual file makes it unreadable, and the message gives the reason.
  fs::create_directory(notesDir.file(CNoteStore::AnnualFileName()));
  Told told({});
  Start();
  ASSERT_TRUE(told.WaitFor(1));
  ASSERT_EQ(told.texts.size(), 1);
  EXPECT_EQ(told.texts[0].toStdString(),
            "The notes file \"" + notesDir.file("Annual.scd") +
                "\" cannot be read (it is a folder), so Lumen Almanac shows no notes from it.  "
                "The file is left as it is.");
}

TEST_F(ToldAtOnceTest, AMissingQuotationFileIsToldOnceAndMarkedInTheListAndAbout) {
  const std::string path = MakeQuoteFile("garden.day", "Garden Sayings");
  {
    CQuoteList list;
    // AddFile returns the new entry's index, and 1 is then selected as current.
    ASSERT_EQ(list.AddFile(path), 1);
    list.SetCurrent(1);
    ASSERT_TRUE(list.Save());
  }
  fs::remove(path);
  Told told({});
  CScdSheet& sheet = Start();
  ASSERT_TRUE(told.WaitFor(1));
  ASSERT_EQ(told.texts.size(), 1);
  EXPECT_EQ(told.texts[0].toStdString(),
            "The quotation file \"" + path +
                "\" is missing, so the report shows no daily quotation.  Put it back, or "
                "choose another file on the Options page.");
  ASSERT_TRUE(sheet.SetActivePage(3));
  CListBox* list = sheet.GetOptionPage().GetQuoteListBox();
  // The missing file keeps its entry and its selection, marked "(missing)" rather than removed.
  EXPECT_EQ(list->GetText(1), "Garden Sayings (missing)");
  EXPECT_EQ(list->GetCurSel(), 1);
  ASSERT_TRUE(sheet.SetActivePage(0));  // leaving reloads it: still told once
  sheet.OnTimer(1);
  QTest::qWait(100);
  EXPECT_EQ(told.texts.size(), 1);
  CAboutDlg about(&sheet);
  // The About box is filled from the document's own lists, so the mark is checked on the state the
  // program holds.
  about.Fill(*app.GetDocument()->GetQuoteList(), *app.GetDocument()->GetNoteStore());
  ASSERT_TRUE(about.Create());
  EXPECT_EQ(about.GetDlgItemText(IDC_QUOTE_TITLE), "Garden Sayings (missing)");
}
