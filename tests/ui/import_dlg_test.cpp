// The Import Calendar File dialog with the real lumen: the dry run listed
// without the window waiting for it, the import on Import, and a file or a
// program that fails told in the list, with nothing written.
#include "orrery/notes/note_store.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/import_dlg.h"
#include "platform/ui/list_controls.h"
#include "tests/ui/orrery_fixture.h"

#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

const char kCalendar[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:walk@test\r\nDTSTART;VALUE=DATE:20270614\r\n"
    "SUMMARY:Lantern walk\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class ImportDlgTest : public OrreryTest {
protected:
  using State = CImportDlg::State;
  // Waits for the dialog to leave the state it is in (reading, importing).
  static bool Settled(const CImportDlg& dialog) {
    return QTest::qWaitFor(
        [&] {
          return dialog.GetState() != State::kReading && dialog.GetState() != State::kImporting;
        },
        20000);
  }
  static bool Contains(const QStringList& lines, const QString& text) {
    for (const QString& line : lines)
      if (line.contains(text)) return true;
    return false;
  }
  std::string DatedOn(const CDateTime& day) {
    CNoteStore store;
    store.SetDate(day);
    return store.GetDatedText();
  }
  std::string Write(const std::string& name, const std::string& text) {
    WriteFileBytes(calendars.file(name), text);
    return calendars.file(name);
  }
  TempDir calendars;
};

TEST_F(ImportDlgTest, ListsTheDryRunThenImportsOnImport) {
  CImportDlg dialog(QString::fromStdString(Write("walk.ics", kCalendar)));
  dialog.SetLumenProgram(LUMEN_PROGRAM);
  ASSERT_TRUE(dialog.Create());
  dialog.show();
  // The window does not wait for lumen: it is still reading here.
  EXPECT_EQ(dialog.GetState(), State::kReading);
  EXPECT_FALSE(dialog.GetDlgItem(IDC_IMPORT_OK)->isEnabled());
  ASSERT_TRUE(Settled(dialog));
  ASSERT_EQ(dialog.GetState(), State::kReady) << dialog.GetLines().join('\n').toStdString();
  EXPECT_TRUE(Contains(dialog.GetLines(), "Lantern walk"))
      << dialog.GetLines().join('\n').toStdString();
  EXPECT_TRUE(dialog.GetDlgItemText(IDC_IMPORT_CAPTION).contains("walk.ics"));
  EXPECT_EQ(DatedOn(CDateTime(2027, 6, 14)), "");  // a dry run writes nothing

  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_IMPORT_OK)), Qt::LeftButton);
  EXPECT_EQ(dialog.GetState(), State::kImporting);
  ASSERT_TRUE(Settled(dialog));
  EXPECT_EQ(dialog.GetState(), State::kDone) << dialog.GetLines().join('\n').toStdString();
  EXPECT_EQ(DatedOn(CDateTime(2027, 6, 14)), "Lantern walk");
  // Only Close is left, and it closes.
  EXPECT_FALSE(dialog.GetDlgItem(IDC_IMPORT_OK)->isVisible());
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_IMPORT_CLOSE)),
                    Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ImportDlgTest, AFailureIsListedAndNothingIsImported) {
  const struct {
    const char* what;
    std::string file;
    std::string lumen;
    const char* line;  // a part of a line the list shows
  } cases[] = {
      {"not a calendar", Write("notes.ics", "Dear diary,\n"), LUMEN_PROGRAM, "lumen import ical"},
      {"no such file", calendars.file("missing.ics"), LUMEN_PROGRAM, "missing.ics"},
      {"no lumen", Write("walk.ics", kCalendar), calendars.file("lumen"), "is missing"},
  };
  for (const auto& c : cases) {
    CImportDlg dialog(QString::fromStdString(c.file));
    dialog.SetLumenProgram(QString::fromStdString(c.lumen));
    ASSERT_TRUE(dialog.Create()) << c.what;
    ASSERT_TRUE(Settled(dialog)) << c.what;
    EXPECT_EQ(dialog.GetState(), State::kFailed) << c.what;
    EXPECT_TRUE(Contains(dialog.GetLines(), c.line))
        << c.what << ": " << dialog.GetLines().join('\n').toStdString();
    dialog.OnOK();  // Enter imports nothing
    EXPECT_EQ(dialog.GetState(), State::kFailed) << c.what;
    EXPECT_FALSE(dialog.GetDlgItem(IDC_IMPORT_OK)->isVisibleTo(&dialog)) << c.what;
  }
  EXPECT_EQ(DatedOn(CDateTime(2027, 6, 14)), "");
}

}  // namespace
