// The Calendar Account dialog against a real Radicale, with lumen and a
// real Secret Service (tests/ui/with_keyring.sh): a failed connection is
// told and stores nothing, the password reaches only the keyring, and the
// window never waits for the network nor leaves a child behind.
#include "orrery/res/ui_ids.h"
#include "orrery/ui/account_dlg.h"
#include "orrery/ui/sync_runner.h"
#include "tests/ui/radicale_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <utility>

namespace {

// The helpers drive the dialog the way a user would and read back what it stored.
class AccountDlgTest : public RadicaleTest {
protected:
  using State = CAccountDlg::State;
  // The dialog does its network work in the background and returns to kIdle when finished.
  // qWaitFor keeps processing events while it waits, and gives false after 30 seconds.
  static bool Settled(const CAccountDlg& dialog) {
    return QTest::qWaitFor([&] { return dialog.GetState() == State::kIdle; }, 30000);
  }
  // Clears the box and then types key by key, so the dialog sees a user's edits. A failed ASSERT
  // here returns only from this helper, and the test goes on.
  static void Type(CAccountDlg& dialog, int id, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static void Click(CAccountDlg& dialog, int id) {
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(id)), Qt::LeftButton);
  }
  // The tests take "" to mean that nothing was stored under the Sync section.
  std::string Stored(const char* entry) { return app.GetProfileString("Sync", entry); }
};

TEST_F(AccountDlgTest, TheRightPasswordSetsUpTheAccountAndAWrongOneStoresNothing) {
  ASSERT_FALSE(url.isEmpty());
  CAccountDlg dialog;
  dialog.SetLumenProgram(LUMEN_PROGRAM);
  ASSERT_TRUE(dialog.Create());
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* password = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ACCOUNT_PASSWORD));
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  Type(dialog, IDC_ACCOUNT_URL, url);
  Type(dialog, IDC_ACCOUNT_USER, kUser);
  Type(dialog, IDC_ACCOUNT_PASSWORD, "not the password");

  // Test and OK with a wrong password: told, nothing stored, still open.
  for (const auto& [button, told] : {std::pair{IDC_ACCOUNT_TEST, "The connection failed: "},
                                     std::pair{IDC_ACCOUNT_OK, "Nothing was stored: "}}) {
    // With the wrong password, each button in turn. Straight after the click the work is still
    // running and OK is disabled. Once settled, the status starts with that button's own prefix,
    // followed by the 401 reason.
    Click(dialog, button);
    EXPECT_NE(dialog.GetState(), State::kIdle);  // the window does not wait
    EXPECT_FALSE(dialog.GetDlgItem(IDC_ACCOUNT_OK)->isEnabled());
    ASSERT_TRUE(Settled(dialog));
    EXPECT_EQ(dialog.GetStatus(),
              QString(told) + "the server refused the user name or password (401)")
        << button;
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Stored("Url"), "");
  }

  // The right one: Test finds the calendar and stores nothing.
  Type(dialog, IDC_ACCOUNT_PASSWORD, kPassword);
  // Test connects with the right password and finds the calendar, but stores nothing; only OK
  // stores.
  Click(dialog, IDC_ACCOUNT_TEST);
  ASSERT_TRUE(Settled(dialog));
  EXPECT_TRUE(dialog.GetStatus().startsWith("Connected: calendar 'Personal'"))
      << dialog.GetStatus().toStdString();
  EXPECT_EQ(Stored("Url"), "");
  // The keyboard is back where it was, not on Cancel.
  EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(IDC_ACCOUNT_TEST));

  // Enter in the password box is OK: it sets the account up; the password
  // is in the keyring and in no file.
  QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_ACCOUNT_AUTO)), Qt::LeftButton);
  // Return in the password box acts as OK. The state is kStoring at once, and the window closes
  // only when storing has finished.
  password->setFocus();
  QTest::keyClick(password, Qt::Key_Return);
  EXPECT_EQ(dialog.GetState(), State::kStoring);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000))
      << dialog.GetStatus().toStdString();
  EXPECT_EQ(dialog.result(), static_cast<int>(IDOK));
  EXPECT_EQ(Stored("Server"), url.toStdString());
  EXPECT_EQ(Stored("User"), kUser);
  EXPECT_TRUE(CSyncRunner::HasAccount());
  EXPECT_TRUE(CSyncRunner::AutoSync());
  // The password must appear in no file of the registry or notes folders: it reaches only the
  // keyring.
  EXPECT_FALSE(AnyFileHolds(registry.path(), kPassword));
  EXPECT_FALSE(AnyFileHolds(notesDir.path(), kPassword));
  QByteArray out;
  // A command-line sync that exits with 0 shows that the stored account and the keyring's password
  // work.
  EXPECT_EQ(Lumen({"sync"}, {}, &out), 0) << out.toStdString();

  // Opened again it shows the account; OK with no password keeps it and
  // saves the check box without a connection.
  CAccountDlg again;
  again.SetLumenProgram(LUMEN_PROGRAM);
  ASSERT_TRUE(again.Create());
  EXPECT_EQ(again.GetDlgItemText(IDC_ACCOUNT_URL), url);
  EXPECT_EQ(again.GetDlgItemText(IDC_ACCOUNT_USER), kUser);
  EXPECT_TRUE(again.IsDlgButtonChecked(IDC_ACCOUNT_AUTO));
  EXPECT_EQ(again.GetDlgItemText(IDC_ACCOUNT_PASSWORD), "");
  again.CheckDlgButton(IDC_ACCOUNT_AUTO, false);
  again.OnOK();
  EXPECT_EQ(again.GetState(), State::kIdle);
  EXPECT_EQ(again.result(), static_cast<int>(IDOK));
  EXPECT_FALSE(CSyncRunner::AutoSync());
  EXPECT_EQ(Stored("Server"), url.toStdString());
  EXPECT_EQ(Lumen({"sync"}, {}, &out), 0) << out.toStdString();
}

// Each failure is tried with both buttons. After each, the dialog must stay open with OK enabled
// again, nothing stored and no child process left.
TEST_F(AccountDlgTest, AConnectionThatFailsIsToldAndLeavesNothingBehind) {
  // Takes a free port and then closes the listener, so connections to that port are refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString nobody = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
  closed.close();
  // Takes the connection and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString mute = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
  const struct {
    const char* what;
    QString url;
    const char* told;
  } cases[] = {
      {"no address", "", "Type the address"},
      {"nothing listens", nobody, "server unreachable"},
      {"no answer", mute, "did not answer within 2 seconds"},
  };
  for (const auto& c : cases) {
    for (int button : {IDC_ACCOUNT_TEST, IDC_ACCOUNT_OK}) {
      CAccountDlg dialog;
      dialog.SetLumenProgram(LUMEN_PROGRAM);
      // Two seconds, which is the limit named in the "no answer" message.
      dialog.SetTimeout(2000);
      ASSERT_TRUE(dialog.Create());
      dialog.show();
      Type(dialog, IDC_ACCOUNT_URL, c.url);
      Type(dialog, IDC_ACCOUNT_USER, kUser);
      Type(dialog, IDC_ACCOUNT_PASSWORD, kPassword);
      Click(dialog, button);
      ASSERT_TRUE(Settled(dialog)) << c.what;
      EXPECT_TRUE(dialog.GetStatus().contains(c.told))
          << c.what << ": " << dialog.GetStatus().toStdString();
      EXPECT_TRUE(dialog.isVisible()) << c.what;
      EXPECT_TRUE(dialog.GetDlgItem(IDC_ACCOUNT_OK)->isEnabled()) << c.what;
      EXPECT_EQ(Stored("Url"), "") << c.what;
      EXPECT_TRUE(Children().empty()) << c.what;
    }
  }
  EXPECT_FALSE(AnyFileHolds(registry.path(), kPassword));
}

// Points the session bus at a socket that does not exist in the temporary folder, so the Secret
// Service cannot be reached. OK must then report that nothing was stored and must not close with
// IDOK.
TEST_F(AccountDlgTest, WithoutAKeyringNothingIsStored) {
  const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS",
          "unix:path=" + QByteArray::fromStdString(registry.path()) + "/no-bus");
  CAccountDlg dialog;
  dialog.SetLumenProgram(LUMEN_PROGRAM);
  ASSERT_TRUE(dialog.Create());
  Type(dialog, IDC_ACCOUNT_URL, url);
  Type(dialog, IDC_ACCOUNT_USER, kUser);
  Type(dialog, IDC_ACCOUNT_PASSWORD, kPassword);
  dialog.OnOK();
  EXPECT_TRUE(Settled(dialog));
  // Restored as soon as the dialog settles, before the checks and the later tests use the bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
  EXPECT_TRUE(dialog.GetStatus().startsWith("Nothing was stored: "))
      << dialog.GetStatus().toStdString();
  EXPECT_NE(dialog.result(), static_cast<int>(IDOK));
  EXPECT_EQ(Stored("Url"), "");
  EXPECT_FALSE(AnyFileHolds(registry.path(), kPassword));
}

// Against a server that never answers, Cancel stays enabled while the work runs. It closes the
// dialog with IDCANCEL and leaves no child process.
TEST_F(AccountDlgTest, CancelStopsATestUnderWay) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  CAccountDlg dialog;
  dialog.SetLumenProgram(LUMEN_PROGRAM);
  ASSERT_TRUE(dialog.Create());
  dialog.show();
  Type(dialog, IDC_ACCOUNT_URL, QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
  for (int button : {IDC_ACCOUNT_TEST, IDC_ACCOUNT_OK}) {
    // Shows the dialog again, since the first pass's Cancel hid it.
    dialog.show();
    Click(dialog, button);
    ASSERT_NE(dialog.GetState(), State::kIdle);
    ASSERT_FALSE(Children().empty());
    EXPECT_TRUE(dialog.GetDlgItem(IDC_ACCOUNT_CANCEL)->isEnabled());
    Click(dialog, IDC_ACCOUNT_CANCEL);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), static_cast<int>(IDCANCEL));
    EXPECT_TRUE(Children().empty()) << button;
    EXPECT_EQ(Stored("Url"), "");
  }
}

}  // namespace
