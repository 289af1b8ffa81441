// Orrery's background sync with the real lumen and a real Radicale: at
// start and after saved notes, one at a time, its outcome on the Info page,
// and an exit during a sync that leaves no child and whole files.
#include "orrery/notes/note_store.h"
#include "orrery/report/report_doc.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/import_dlg.h"
#include "orrery/ui/note_dlg.h"
#include "orrery/ui/save_now.h"
#include "orrery/ui/scd_sheet.h"
#include "orrery/ui/sync_runner.h"
#include "platform/ui/ids.h"
#include "platform/ui/placement.h"
#include "tests/ui/radicale_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <filesystem>
#include <utility>

namespace {

TEST(SyncRunner, AFailureIsToldByWhatFailed) {
  const struct {
    const char* said;
    const char* reason;
  } cases[] = {
      {"lumen sync: server unreachable: 127.0.0.1 (Couldn't connect to server)\n",
       "server unreachable"},
      {"lumen sync: the server refused the user name or password (401)\n",
       "the server refused the user name or password (401)"},
      {"lumen sync: TLS: the connection to 127.0.0.1 could not be secured (SSL certificate "
       "problem: self-signed certificate)\n",
       "TLS: the connection could not be secured"},
      {"lumen sync: 404: no calendar at http://127.0.0.1:5232/x/\n",
       "404: no calendar at http://127.0.0.1:5232/x/"},
      {"\nlumen sync: no calendar account is set up; run 'lumen sync setup URL'\nmore\n",
       "no calendar account is set up; run 'lumen sync setup URL'"},
  };
  for (const auto& c : cases) EXPECT_EQ(CSyncRunner::Reason(c.said), c.reason) << c.said;
  EXPECT_EQ(CSyncRunner::Reason(QByteArray(500, 'x')).size(), 100);
}

class SyncRunnerTest : public RadicaleTest {
protected:
  SyncRunnerTest() { CSyncRunner::SetDefaultLumenProgramForTesting(LUMEN_PROGRAM); }
  ~SyncRunnerTest() override {
    app.ExitInstance();
    CSyncRunner::SetDefaultLumenProgramForTesting({});
  }
  QString Status() { return app.GetMainWnd()->GetInfoPage().GetSyncStatus(); }
  bool StatusBecomes(const QString& text) {
    return QTest::qWaitFor([&] { return Status().startsWith(text); }, 30000);
  }
  std::string DatedOn(const CDateTime& day) {
    CNoteStore& store = *app.GetDocument()->GetNoteStore();
    store.SetDate(day);
    return store.GetDatedText();
  }
  void SaveNote(const CDateTime& day, const std::string& text) {
    CNoteStore& store = *app.GetDocument()->GetNoteStore();
    store.SetDate(day);
    store.SetDatedText(text);
    ASSERT_TRUE(SaveNotesNow(app.GetMainWnd(), store));
  }
};

TEST_F(SyncRunnerTest, OrrerySyncsAtStartAndAfterSavedNotesAndTellsHowItWent) {
  SetUpAccount();
  ASSERT_TRUE(CSyncRunner::SetAutoSync(true));
  Put("20270614", "Lantern walk");
  ASSERT_TRUE(app.InitInstance("", CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  CScdSheet* sheet = app.GetMainWnd();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(Status(), "");  // the report comes first
  ASSERT_TRUE(StatusBecomes("Synced ")) << Status().toStdString();
  EXPECT_EQ(Status().toStdString(), "Synced " + CDateTime::GetCurrentTime().Format("%H:%M"));
  // The notes watcher shows what the sync wrote.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return DatedOn(CDateTime(2027, 6, 14)).find("Lantern walk") != std::string::npos; },
      10000))
      << DatedOn(CDateTime(2027, 6, 14));
  // The Info page shows it, lumen's words for a screen reader.
  ASSERT_TRUE(sheet->SetActivePage(4));
  auto* label = qobject_cast<QLabel*>(sheet->GetInfoPage().GetDlgItem(IDC_SYNC_STATUS));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), Status());
  EXPECT_TRUE(label->accessibleDescription().contains("1 received"))
      << label->accessibleDescription().toStdString();

  // Notes saved, in the Notes dialog as a user does and otherwise: sent
  // after the delay, changes meanwhile in the same sync.
  app.GetSyncRunner()->SetDelay(300);
  OnNextModal([](QWidget* w) {
    auto* dialog = qobject_cast<CNoteDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->GetDlgItem(IDC_DATED_NOTES), "Picnic");
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog->GetDlgItem(IDC_NOTES_CLOSE)),
                      Qt::LeftButton);
  });
  sheet->GetReportPage().OnEditNotes();
  EXPECT_EQ(DatedOn(CDateTime::GetCurrentTime()), "Picnic");
  SaveNote(CDateTime(2027, 6, 21), "Rain day");
  EXPECT_FALSE(app.GetSyncRunner()->IsRunning());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return app.GetSyncRunner()->GetDetail().contains("2 sent"); }, 30000))
      << app.GetSyncRunner()->GetDetail().toStdString();
  // An import done is a change of the notes too.
  app.OpenCalendarFile(QString::fromStdString(notesDir.file("walk.ics")));
  CImportDlg* import = sheet->findChild<CImportDlg*>();
  ASSERT_NE(import, nullptr);
  emit import->stateChanged(CImportDlg::State::kDone);
  import->close();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return app.GetSyncRunner()->GetDetail().contains("0 sent, 0 received"); }, 30000))
      << app.GetSyncRunner()->GetDetail().toStdString();

  StopServer();
  SaveNote(CDateTime(2027, 6, 22), "Offline");
  ASSERT_TRUE(StatusBecomes("Sync failed: ")) << Status().toStdString();
  EXPECT_EQ(Status(), "Sync failed: server unreachable");
  EXPECT_EQ(label->text(), Status());
  app.ExitInstance();
  EXPECT_TRUE(Children().empty());
}

TEST_F(SyncRunnerTest, WithoutTheOptionNothingRuns) {
  SetUpAccount();
  ASSERT_TRUE(app.InitInstance("", CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  SaveNote(CDateTime(2027, 6, 20), "Picnic");
  QTest::qWait(1500);
  EXPECT_FALSE(app.GetSyncRunner()->IsRunning());
  EXPECT_EQ(Status(), "");
}

TEST_F(SyncRunnerTest, AnExitDuringASyncLeavesNoChildAndWholeFiles) {
  SetUpAccount();
  QByteArray out;
  ASSERT_EQ(Lumen({"notes", "set", "--date", "2027-06-14", "--dated", "Kept whole"}, {}, &out), 0)
      << out.toStdString();
  // A server that takes the connection and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  app.WriteProfileString(
      "Sync", "Url",
      QStringLiteral("http://127.0.0.1:%1/cal/").arg(silent.serverPort()).toStdString());
  ASSERT_TRUE(CSyncRunner::SetAutoSync(true));
  ASSERT_TRUE(app.InitInstance("", CDateTime::GetCurrentTime(), SW_SHOWNORMAL));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.GetSyncRunner()->IsRunning(); }, 10000));
  // Notes saved meanwhile wait for it: never two syncs at once.
  app.GetSyncRunner()->SetDelay(100);
  SaveNote(CDateTime(2027, 6, 15), "Saved during the sync");
  QTest::qWait(800);
  ASSERT_EQ(Children().size(), 1u);  // lumen sync, waiting for the answer
  app.ExitInstance();
  EXPECT_TRUE(Children().empty());
  // Both notes read whole, by another program too.
  for (const auto& [date, text] :
       {std::pair{"2027-06-14", "Kept whole"}, std::pair{"2027-06-15", "Saved during the sync"}}) {
    ASSERT_EQ(Lumen({"notes", "--date", date}, {}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(text)) << out.toStdString();
  }
  // No temporary of a cut-off write (".Year2027.scd.XXXXXX") is left beside them.
  for (const auto& entry : std::filesystem::directory_iterator(notesDir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name[0] != '.' || name.ends_with(".lock")) << name;
  }
}

}  // namespace
