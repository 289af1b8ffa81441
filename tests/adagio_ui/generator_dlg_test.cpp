// Adagio's window: its states, New, Edit, Generate, Credits, the editor and
// help.
#include "adagio/quote_source.h"
#include "adagio/res/resource.h"
#include "adagio/res/strings.h"
#include "adagio/res/ui_ids.h"
#include "platform/file.h"
#include "platform/ui/text.h"
#include "tests/adagio_ui/generator_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <filesystem>

namespace {

// Looks up a resource string by its ID and converts it to a QString, so it can be compared
// directly with widget and message box text.
QString Text(unsigned id) { return ToQ(AdagioString(id)); }

// Answers the next file dialog with path (nullopt: cancels it), after
// checking its title; *filters receives its name filters.
void ChooseInFileDialog(std::optional<std::string> path, const char* title,
                        QStringList* filters = nullptr) {
  // The handler runs only once the next modal opens, which is after this function has returned.
  // That is why path, title and filters are captured by value.
  OnNextModal([=](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    // An ASSERT inside the handler ends only the handler, not the test. The dialog is then left
    // open.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(title));
    if (filters) *filters = dialog->nameFilters();
    // A path of nullopt models the user pressing Cancel.
    if (!path) {
      dialog->reject();
      return;
    }
    // Typed, as a user would: the typed name replaces the preselected one.
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
    // The file name field is found by its object name. If the dialog has no such child, the
    // assertion fails instead of crashing on a null pointer.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(ToQ(*path));
    // Goes through the dialog's accept slot, as pressing the accept button would, so the dialog
    // applies its own handling to the typed name.
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

// A program the user may run, at path.
void MakeProgram(const std::string& path) {
  // A shell header line gives the file a program's form.
  WriteFileBytes(path, "#!/bin/sh\n");
  // owner_all replaces the existing permissions with read, write and execute for the owner. The
  // execute bit lets the editor picker list the file as a program.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Answers the next message box with button after reading its text.
void AnswerMessageBox(QString* text, QMessageBox::StandardButton button = QMessageBox::Ok) {
  // text is written while the box is still open, so the caller's QString must outlive the modal.
  // The box must offer the requested button, or button() has nothing to click.
  OnNextModal([=](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    *text = box->text();
    box->button(button)->click();
  });
}

}  // namespace

// With no recent files, only New is usable. Edit and Generate must then report the missing source
// rather than act.
TEST_F(GeneratorTest, FirstStartWithAnEmptyRegistryAsksForASource) {
  CGeneratorDlg& dlg = Start();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.windowTitle(), "Lumen Quote File Generator");
  EXPECT_TRUE(NameBoxItems().isEmpty());
  EXPECT_FALSE(Enabled(IDC_EDIT));
  EXPECT_FALSE(Enabled(IDC_GENERATE));
  EXPECT_TRUE(Enabled(IDC_NEW));
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), Text(IDS_SELECT_SOURCE));

  QString shown;
  AnswerMessageBox(&shown);
  // Edit with nothing selected explains itself in a message box that carries the same text as the
  // status box. It launches nothing, so started stays empty.
  dlg.OnEdit();
  EXPECT_EQ(shown, Text(IDS_SELECT_SOURCE));
  EXPECT_TRUE(started.empty());
  // Generate with no source changes nothing: the status keeps asking for a source.
  dlg.OnGenerate();
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), Text(IDS_SELECT_SOURCE));
}

// The desktop matches the window to its menu entry, whose icon it shows.
TEST_F(GeneratorTest, TheWindowNamesItsMenuEntryAndCarriesEveryRenderOfItsIcon) {
  // The desktop file name is cleared first, so the check that follows proves that Start sets it.
  QGuiApplication::setDesktopFileName({});
  CGeneratorDlg& dlg = Start();
  EXPECT_EQ(QGuiApplication::desktopFileName(), "example.lumen_almanac.Adagio");
  const QIcon icon = dlg.windowIcon();
  // The count of exactly four ensures that no size other than the four listed is present.
  EXPECT_EQ(icon.availableSizes().size(), 4);
  for (int size : {16, 32, 48, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
  }
}

TEST_F(GeneratorTest, StatesFollowTheSelectedSource) {
  // There is one file for each state: readable, held open, missing its leading marker, and
  // deleted.
  const std::string held = work.file("held.txt"), noMarker = work.file("plain.txt"),
                    valid = work.file("valid.txt"), missing = work.file("gone.txt");
  WriteFileBytes(held, SourceText("T", "S"));
  WriteFileBytes(noMarker, "Just some notes\r\n" + SourceText("T", "S"));
  WriteFileBytes(valid, SourceText("", ""));
  // An open handle kept by the test makes the file count as inaccessible while it stays in scope.
  CFile editor;  // another program holds it open
  ASSERT_TRUE(editor.Open(held, CFile::modeRead | CFile::shareDenyNone));
  // The first entry is the most recent one, so valid.txt is item 0 and is selected at start-up.
  SetRecentFiles({valid, held, noMarker, missing});
  CGeneratorDlg& dlg = Start();
  EXPECT_EQ(NameBoxItems(), QStringList({"valid.txt", "held.txt", "plain.txt", "gone.txt"}));

  // Each row gives a list index, the status string ID expected after choosing that index, and
  // whether Generate and Edit should be enabled.
  struct Case {
    int item;
    unsigned message;
    bool generate;
    bool edit;
  } cases[] = {
      {0, IDS_SOURCE_READY, true, true},           // the most recent one, at start-up
      {1, IDS_SOURCE_INACCESSIBLE, false, true},   // held open elsewhere
      {2, IDS_NO_TITLES, false, true},             // the first marker is not first
      {3, IDS_SOURCE_INACCESSIBLE, false, false},  // no longer there
      {0, IDS_SOURCE_READY, true, true},
  };
  for (const Case& c : cases) {
    // Only a change of item is simulated. The first row therefore checks the start-up state as it
    // is, and the last row checks that choosing item 0 again restores the ready state.
    if (c.item != dlg.GetNameBox()->currentIndex()) {
      dlg.GetNameBox()->setCurrentIndex(c.item);
      // setCurrentIndex does not emit activated, which Qt emits only for user picks. The signal is
      // emitted by hand to act like a user's choice.
      emit dlg.GetNameBox()->activated(c.item);
    }
    EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), Text(c.message)) << "item " << c.item;
    EXPECT_EQ(Enabled(IDC_GENERATE), c.generate) << "item " << c.item;
    EXPECT_EQ(Enabled(IDC_EDIT), c.edit) << "item " << c.item;
  }
}

TEST_F(GeneratorTest, ASourceDeletedOrMadeWhileAwayIsSeenWhenTheWindowIsActivated) {
  const std::string source = work.file("Wisdom.txt");
  WriteFileBytes(source, SourceText("Wisdom", ""));
  SetRecentFiles({source});
  CGeneratorDlg& dlg = Start();
  // A generated result gives the status box text that a needless refresh would overwrite.
  dlg.OnGenerate();
  const QString result = dlg.GetDlgItemText(IDC_STATUS);
  // sendEvent delivers the activation synchronously, so the checks that follow see its effect at
  // once.
  auto activate = [&] {
    QEvent event(QEvent::WindowActivate);
    QApplication::sendEvent(&dlg, &event);
  };
  activate();  // nothing changed: the result stays
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), result);

  // Deleting the source while the window is away must disable Edit and Generate on the next
  // activation.
  std::filesystem::remove(source);
  activate();
  EXPECT_FALSE(Enabled(IDC_EDIT));
  EXPECT_FALSE(Enabled(IDC_GENERATE));
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), Text(IDS_SOURCE_INACCESSIBLE));

  // Recreating the same path brings the ready state back, with both buttons enabled again.
  WriteFileBytes(source, SourceText("Wisdom", ""));
  activate();
  EXPECT_TRUE(Enabled(IDC_EDIT));
  EXPECT_TRUE(Enabled(IDC_GENERATE));
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), Text(IDS_SOURCE_READY));
}

TEST_F(GeneratorTest, TheSourceChosenLastIsTheMostRecentAtTheNextStart) {
  std::vector<std::string> paths;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    paths.push_back(work.file(name));
    WriteFileBytes(paths.back(), SourceText(name, ""));
  }
  SetRecentFiles(paths);
  CGeneratorDlg& dlg = Start();
  // Picking c.txt makes it the selection but leaves the list order as it is until the program
  // exits.
  dlg.GetNameBox()->setCurrentIndex(2);
  emit dlg.GetNameBox()->activated(2);
  // Browsing the list with the arrow keys does not reorder it meanwhile.
  EXPECT_EQ(NameBoxItems(), QStringList({"a.txt", "b.txt", "c.txt"}));
  // On exit the chosen entry is written first and the others shift down: {a, b, c} is saved as {c,
  // a, b}.
  app.ExitInstance();
  EXPECT_EQ(ProfileString("Recent File List", "File1"), paths[2]);
  EXPECT_EQ(ProfileString("Recent File List", "File2"), paths[0]);

  // Starting again reloads that order and selects the top entry.
  CGeneratorDlg& again = Start();
  EXPECT_EQ(app.GetSelectedSource(), paths[2]);
  EXPECT_EQ(NameBoxItems(), QStringList({"c.txt", "a.txt", "b.txt"}));
  // Generating from a source uses it, as Edit does.
  again.GetNameBox()->setCurrentIndex(2);
  // Index 2 is now b.txt. Generating from it moves it to the top, so {c, a, b} becomes {b, c, a},
  // and it is written back at once as File1.
  again.OnGenerate();
  EXPECT_EQ(NameBoxItems(), QStringList({"b.txt", "c.txt", "a.txt"}));
  EXPECT_EQ(app.GetSelectedSource(), paths[1]);
  EXPECT_EQ(ProfileString("Recent File List", "File1"), paths[1]);
}

TEST_F(GeneratorTest, EmptyPlacesInTheListAreSkippedWithoutShiftingTheSelection) {
  const std::string second = work.file("second.txt"), fourth = work.file("fourth.txt");
  WriteFileBytes(second, SourceText("Second", ""));
  WriteFileBytes(fourth, SourceText("Fourth", ""));
  // Blank entries in the saved list produce no items, so four saved places yield two list items.
  SetRecentFiles({"", second, "", fourth});
  CGeneratorDlg& dlg = Start();
  EXPECT_EQ(NameBoxItems(), QStringList({"second.txt", "fourth.txt"}));
  EXPECT_EQ(app.GetSelectedSource(), second);
  // Index 1 maps to fourth.txt, the second real entry, not to the blank third place. The selection
  // follows setCurrentIndex even without activated.
  dlg.GetNameBox()->setCurrentIndex(1);
  EXPECT_EQ(app.GetSelectedSource(), fourth);
}

TEST_F(GeneratorTest, NewWithAMissingNameCreatesTheEmptySourceAtTheTop) {
  const std::string old = work.file("old.txt");
  WriteFileBytes(old, SourceText("Old", ""));
  SetRecentFiles({old});
  CGeneratorDlg& dlg = Start();

  QStringList filters;
  QString question;
  // The typed name has no extension, so the dialog's default extension is appended.
  ChooseInFileDialog(work.file("Wisdom"), CGeneratorDlg::kNewTitle, &filters);
  // Registered second, this handler answers the prompt that opens after the file dialog.
  OnNextModal(
      [&](QWidget* w) {  // the create prompt comes after the dialog
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Yes)->click();
      },
      6000);
  dlg.OnNew();

  // The typed name "Wisdom" becomes Wisdom.txt.
  const std::string created = work.file("Wisdom.txt");  // the default extension
  EXPECT_EQ(filters, QStringList({"Quotation Source (*.txt)", "All files (*)"}));
  EXPECT_TRUE(question.startsWith(ToQ(created)));
  ASSERT_TRUE(FileExists(created));
  // The 25 bytes are the 21-character title marker followed by two CRLF pairs.
  EXPECT_EQ(ReadFileBytes(created).substr(0, 25), "{*** SHORT TITLE ***}\r\n\r\n");
  // The new source goes to the top, ahead of the older entry, and is selected and ready.
  EXPECT_EQ(NameBoxItems(), QStringList({"Wisdom.txt", "old.txt"}));
  EXPECT_EQ(app.GetSelectedSource(), created);
  EXPECT_EQ(ProfileString("Recent File List", "File1"), created);
  EXPECT_EQ(ProfileString("Recent File List", "File2"), old);
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), Text(IDS_SOURCE_READY));
  EXPECT_TRUE(Enabled(IDC_GENERATE));
}

TEST_F(GeneratorTest, NewThatIsDeclinedOrCancelledOrFailsLeavesTheListAlone) {
  const std::string old = work.file("old.txt"), held = work.file("held.txt");
  WriteFileBytes(old, SourceText("Old", ""));
  WriteFileBytes(held, SourceText("Held", ""));
  CFile editor;
  ASSERT_TRUE(editor.Open(held, CFile::modeRead | CFile::shareDenyNone));
  SetRecentFiles({old});
  CGeneratorDlg& dlg = Start();

  // "No" to creating the file goes back to the dialog; then Cancel.
  ChooseInFileDialog(work.file("new.txt"), CGeneratorDlg::kNewTitle);
  // Clicking No reopens the file dialog. The Cancel handler for that second dialog must therefore
  // be queued before the click.
  OnNextModal(
      [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        ChooseInFileDialog(std::nullopt, CGeneratorDlg::kNewTitle);
        box->button(QMessageBox::No)->click();
      },
      6000);
  dlg.OnNew();
  // Answering No must not create the file.
  EXPECT_FALSE(FileExists(work.file("new.txt")));

  // held.txt already exists, so no create prompt appears. Because another handle holds it, the
  // choice fails and the list stays as it was.
  ChooseInFileDialog(held, CGeneratorDlg::kNewTitle);
  dlg.OnNew();
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), Text(IDS_SOURCE_INACCESSIBLE));
  EXPECT_EQ(NameBoxItems(), QStringList({"old.txt"}));
  EXPECT_EQ(ProfileString("Recent File List", "File1"), old);
  EXPECT_EQ(ProfileString("Recent File List", "File2"), "<none>");
}

TEST_F(GeneratorTest, AFifthSourcePushesTheOldestOut) {
  std::vector<std::string> four;
  for (const char* name : {"d.txt", "c.txt", "b.txt", "a.txt"}) {
    four.push_back(work.file(name));
    WriteFileBytes(four.back(), SourceText(name, ""));
  }
  // Four entries fill the list before the fifth is added.
  SetRecentFiles(four);
  CGeneratorDlg& dlg = Start();
  std::filesystem::create_directory(work.file("other"));
  const std::string fifth = work.file("other/e.txt");
  WriteFileBytes(fifth, SourceText("e", ""));

  // The fifth file already exists, so New adds it without a create prompt.
  ChooseInFileDialog(fifth, CGeneratorDlg::kNewTitle);
  dlg.OnNew();
  // The oldest entry, a.txt, drops off. The entry from another folder is shown with part of its
  // path.
  EXPECT_EQ(NameBoxItems(), QStringList({"/.../other/e.txt", "d.txt", "c.txt", "b.txt"}));
  EXPECT_EQ(ProfileString("Recent File List", "File1"), fifth);
  // After the shift, File4 holds b.txt (four[2]), and no fifth key is written.
  EXPECT_EQ(ProfileString("Recent File List", "File4"), four[2]);
  EXPECT_EQ(ProfileString("Recent File List", "File5"), "<none>");
}

TEST_F(GeneratorTest, EditStartsTheChosenEditorOrTheDesktopsProgram) {
  // Quotes and spaces in the name check that the path reaches the editor as a single parameter.
  const std::string source = work.file("my \"best\" quotes.txt"), other = work.file("other.txt");
  WriteFileBytes(source, SourceText("T", "S"));
  WriteFileBytes(other, SourceText("T", "S"));
  SetRecentFiles({other, source});
  CGeneratorDlg& dlg = Start();
  dlg.GetNameBox()->setCurrentIndex(1);

  // Each recorded start pairs a program with its arguments. With no editor set, the document
  // itself is the program and the arguments are empty.
  dlg.OnEdit();  // no editor chosen: the file itself
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], std::make_pair(source, std::string()));
  EXPECT_EQ(NameBoxItems().first(), "my \"best\" quotes.txt");  // used: now the most recent
  EXPECT_EQ(app.GetSelectedSource(), source);

  // The editor setting is read at start-up, so the program exits and starts again to apply it.
  app.WriteProfileString("Settings", "Editor", "/usr/bin/gedit");
  app.ExitInstance();
  CGeneratorDlg& again = Start();
  again.OnEdit();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].first, "/usr/bin/gedit");
  // The quoted path is one parameter, whatever it holds.
  EXPECT_EQ(QProcess::splitCommand(ToQ(started[1].second)), QStringList({ToQ(source)}));

  // A failed launch is reported in a message box instead of passing silently.
  startSucceeds = false;
  QString shown;
  AnswerMessageBox(&shown);
  again.OnEdit();
  EXPECT_EQ(shown, Text(IDS_CANNOT_START_EDITOR));
}

TEST_F(GeneratorTest, EditWithNoProgramForTheSourceOffersToChooseAnEditor) {
  const std::string source = work.file("Wisdom.txt");
  WriteFileBytes(source, SourceText("T", "S"));
  SetRecentFiles({source});
  const std::string editor = work.file("my-editor");
  MakeProgram(editor);
  // documentOpens set to false makes opening the document itself fail, as when no program is
  // registered for it.
  documentOpens = false;
  CGeneratorDlg& dlg = Start();

  QString shown;
  // Answering No keeps no editor setting.
  AnswerMessageBox(&shown, QMessageBox::No);
  dlg.OnEdit();
  // The resource text uses CRLF line ends. The message box shows the same text with only LF.
  EXPECT_EQ(shown, FromCrLf(AdagioString(IDS_NO_PROGRAM_FOR_SOURCE)));
  EXPECT_EQ(ProfileString("Settings", "Editor"), "<none>");

  // Yes: the editor chosen opens the source, and is kept.
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    ChooseInFileDialog(editor, CGeneratorDlg::kEditorTitle);
    box->button(QMessageBox::Yes)->click();
  });
  dlg.OnEdit();
  // The editor launch is the third start recorded over the two Edit calls.
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[2].first, editor);
  EXPECT_EQ(QProcess::splitCommand(ToQ(started[2].second)), QStringList({ToQ(source)}));
  EXPECT_EQ(ProfileString("Settings", "Editor"), editor);

  // A source that is gone is told as such, not as a missing program.
  documentOpens = true;
  app.WriteProfileString("Settings", "Editor", "");
  app.ExitInstance();
  CGeneratorDlg& again = Start();
  // Once the source is deleted, the failure is reported as a launch failure, not as a missing
  // program.
  std::filesystem::remove(source);
  documentOpens = false;
  AnswerMessageBox(&shown);
  again.OnEdit();
  EXPECT_EQ(shown, Text(IDS_CANNOT_START_EDITOR));
}

TEST_F(GeneratorTest, TheEditorPickerListsFoldersAndPrograms) {
  const std::string program = work.file("my-editor"), text = work.file("notes.txt");
  MakeProgram(program);
  // A plain text file is there so that the test can show it is left out of the picker.
  WriteFileBytes(text, "not a program");
  std::filesystem::create_directory(work.file("bin"));
  CGeneratorDlg& dlg = Start();

  QStringList listed;
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // The folder's entries arrive from a worker thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }));
    QTest::qWait(100);
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
      listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
    dialog->reject();
  });
  dlg.OnSysCommand(IDM_CHOOSE_EDITOR);
  // The model's row order is not fixed, so the names are sorted before comparing.
  listed.sort();
  EXPECT_EQ(listed, QStringList({"bin", "my-editor"}));
}

TEST_F(GeneratorTest, GenerateShowsTheResultInTheStatusBox) {
  const std::string source = work.file("Wisdom.txt");
  WriteFileBytes(source, SourceText("Wisdom", "Of the ages"));
  SetRecentFiles({source});
  CGeneratorDlg& dlg = Start();
  dlg.OnGenerate();
  // A source of markers only: generated, with a word that it holds nothing.
  EXPECT_EQ(dlg.GetStatusText(), "The quote file has been generated:\r\n" +
                                     work.file("Wisdom.day") +
                                     "\r\nWarning: the source holds no quotations; Orrery will "
                                     "show none from this file.");
  // The status control shows the same text with its CRs removed.
  EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), FromCrLf(dlg.GetStatusText()));
  EXPECT_TRUE(FileExists(work.file("Wisdom.day")));

  // A handle held on the output file stops the next Generate from writing it.
  CFile orrery;  // the quotation file in use elsewhere
  ASSERT_TRUE(orrery.Open(work.file("Wisdom.day"), CFile::modeRead | CFile::shareDenyNone));
  dlg.OnGenerate();
  EXPECT_EQ(dlg.GetStatusText(), AdagioString(IDS_QUOTE_FILE_INACCESSIBLE));
}

TEST_F(GeneratorTest, GenerateNamesTheLineOfAFaultInTheStatusBox) {
  const std::string source = work.file("Wisdom.txt");
  std::string text = SourceText("Wisdom", "Of the ages");
  // jan01 is the Jan 01 marker line with its CRLF. Each fault is inserted just after it.
  const std::string jan01 = CQuoteSource::DateMarker(CDateTime(1996, 1, 1)) + "\r\n";
  const struct {
    std::string text;
    std::string status;
  } cases[] = {
      {std::string(text).insert(text.find(jan01) + jan01.size(), std::string(5000, 'q')),
       "line 5: the text under {*** Jan 01 ***} is too long (5002 bytes; at most 4080 fit before "
       "{*** Jan 02 ***}, line 6)"},
      {std::string(text).insert(text.find(jan01) + jan01.size(), jan01),
       "line 6: {*** Jan 01 ***} appears a second time (first on line 5)"},
      {std::string(text).insert(text.find(jan01) + jan01.size(), "Caf\xe9\r\n"),
       "line 6: the source is not UTF-8 text; save it as UTF-8 (Unicode) and generate again"},
  };
  SetRecentFiles({source});
  CGeneratorDlg& dlg = Start();
  for (const auto& c : cases) {
    WriteFileBytes(source, c.text);
    dlg.OnGenerate();
    // Every fault message is followed by the same trailer, and no .day file is left behind.
    EXPECT_EQ(dlg.GetStatusText(), c.status + "\r\n Could not generate quote file\r\n");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS), FromCrLf(dlg.GetStatusText()));
    EXPECT_FALSE(FileExists(work.file("Wisdom.day")));
  }
}

TEST_F(GeneratorTest, ChosenEditorIsKeptAtOnceAndNamedInTheAboutBox) {
  const std::string source = work.file("Wisdom.txt");
  WriteFileBytes(source, SourceText("Wisdom", "Of the ages\r\nand more"));
  SetRecentFiles({source});
  const std::string editor = work.file("my-editor");
  MakeProgram(editor);
  CGeneratorDlg& dlg = Start();

  // The lambda queues a handler that reads the three About labels and closes the box, and then
  // opens the box.
  auto credits = [&] {
    std::map<int, QString> labels;
    OnNextModal([&](QWidget* w) {
      auto* about = dynamic_cast<CDialog*>(w);
      ASSERT_NE(about, nullptr);
      EXPECT_EQ(about->windowTitle(), "About Lumen Quote Generator");
      for (int id : {IDC_ABOUT_TITLE, IDC_ABOUT_SUBTITLE, IDC_ABOUT_EDITOR})
        labels[id] = about->GetDlgItemText(id);
      about->EndDialog(IDOK);
    });
    dlg.OnCredits();
    return labels;
  };
  auto labels = credits();
  EXPECT_EQ(labels[IDC_ABOUT_TITLE], "Wisdom");
  // The subtitle's CRLF is shown as a single newline.
  EXPECT_EQ(labels[IDC_ABOUT_SUBTITLE], "Of the ages\nand more");
  // With no editor set, the About box shows the default display name.
  EXPECT_EQ(labels[IDC_ABOUT_EDITOR], "Default - probably NotePad");

  QStringList filters;
  ChooseInFileDialog(editor, CGeneratorDlg::kEditorTitle, &filters);
  // The choice is written to the settings at once, and the About box then shows only the file
  // name.
  dlg.OnSysCommand(IDM_CHOOSE_EDITOR);
  EXPECT_EQ(filters, QStringList({"Program Files (*)"}));
  EXPECT_EQ(ProfileString("Settings", "Editor"), editor);
  EXPECT_EQ(credits()[IDC_ABOUT_EDITOR], "my-editor");

  // Cancelling the picker keeps the editor chosen before.
  ChooseInFileDialog(std::nullopt, CGeneratorDlg::kEditorTitle);
  dlg.OnSysCommand(IDM_CHOOSE_EDITOR);
  EXPECT_EQ(ProfileString("Settings", "Editor"), editor);

  // No source selected: no titles.
  dlg.GetNameBox()->setCurrentIndex(-1);
  labels = credits();
  EXPECT_EQ(labels[IDC_ABOUT_TITLE], "");
  EXPECT_EQ(labels[IDC_ABOUT_SUBTITLE], "");
}

// Only text after a separator past the first character is taken: "/gedit" stays whole, and an
// empty path gives the default text.
TEST(GeneratorDlg, EditorDisplayNameIsWhatFollowsTheLastSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Default - probably NotePad"},
      {"/usr/bin/gedit", "gedit"},
      {"/gedit", "/gedit"},
      {"gedit", "gedit"},
      {"/opt/My Editor/bin/edit", "edit"},
  };
  for (const auto& [path, shown] : cases)
    EXPECT_EQ(CGeneratorDlg::EditorDisplayName(path), shown) << path;
}

TEST_F(GeneratorTest, WindowMenuCarriesTheEditorAndAboutItems) {
  CGeneratorDlg& dlg = Start();
  // The added items sit at the end of the window menu, after whatever the menu already holds.
  CMenu* menu = dlg.GetSystemMenu();
  const int n = menu->GetMenuItemCount();
  ASSERT_GE(n, 3);
  EXPECT_EQ(menu->GetMenuItemID(n - 3), 0x20u);
  EXPECT_EQ(menu->GetMenuString(n - 3), "Choose your &word processor...");
  // An ID of 0 marks the separator between the editor and About items.
  EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u);
  EXPECT_EQ(menu->GetMenuItemID(n - 1), 0x10u);
  EXPECT_EQ(menu->GetMenuString(n - 1), "&About Quote Generator");

  // Opened from the icon button, Alt+Space or a right click.
  dlg.ShowSystemMenu();
  EXPECT_EQ(QApplication::activePopupWidget(), menu->GetQMenu());
  menu->GetQMenu()->close();

  bool opened = false;
  OnNextModal([&](QWidget* w) {
    opened = w->windowTitle() == "About Lumen Quote Generator";
    static_cast<QDialog*>(w)->reject();
  });
  // Sending the About item's ID through OnSysCommand opens the About box, which the handler then
  // rejects.
  dlg.OnSysCommand(0x10);
  EXPECT_TRUE(opened);
}

TEST_F(GeneratorTest, ShiftF10OrTheMenuKeyOpensTheWindowMenuButTheStatusBoxKeepsItsOwn) {
  CGeneratorDlg& dlg = Start();
  // Key clicks reach the focused widget only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QWidget* status = dlg.GetDlgItem(IDC_STATUS);
  for (auto [key, modifiers] :
       {std::pair{Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}}) {
    dlg.GetNameBox()->setFocus();
    QTest::keyClick(dlg.GetNameBox(), key, modifiers);
    EXPECT_EQ(QApplication::activePopupWidget(), dlg.GetSystemMenu()->GetQMenu()) << key;
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

    // The status box opens its own context menu for these keys, so the popup must not be the
    // window menu.
    status->setFocus();
    QTest::keyClick(status, key, modifiers);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << key;
    EXPECT_NE(popup, dlg.GetSystemMenu()->GetQMenu()) << key;
    popup->close();
  }
}

TEST_F(GeneratorTest, HelpOpensTheWindowsTopicAndClosingQuitsHelp) {
  CGeneratorDlg& dlg = Start();
  // The Help button asks for the window's own topic, using the dialog's resource ID as the
  // context.
  qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_HELP))->click();
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0], std::make_pair(HELP_CONTEXT, static_cast<unsigned long>(IDD_GENERATOR)));

  // In help mode, picking a control asks for a popup whose context is 0x10000 plus the control's
  // ID.
  SetHelpMode(true);  // a control picked with "?"
  dlg.OnHelpInfo(IDC_GENERATE);
  SetHelpMode(false);
  ASSERT_EQ(helpCalls.size(), 2u);
  EXPECT_EQ(helpCalls[1], std::make_pair(HELP_CONTEXTPOPUP, 0x10000ul + IDC_GENERATE));

  // Exit hides the window and then ends help, as the third help call.
  qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_EXIT))->click();
  EXPECT_FALSE(dlg.isVisible());
  ASSERT_EQ(helpCalls.size(), 3u);
  EXPECT_EQ(helpCalls[2].first, HELP_QUIT);
}
