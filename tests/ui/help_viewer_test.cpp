// The help function and its viewer: fallbacks for what the file lacks,
// history, and help that stays usable over a modal dialog.
#include "platform/ui/help.h"
#include "platform/ui/help_viewer.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_util.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWhatsThis>

#include <gtest/gtest.h>

namespace {

const char kFile[] =
    "@contents Demo Help\n@also 7\nIntro.\n"
    "@topic 2 More Info\nMore.\n"
    "@topic 5 Window Five\nFive.\n"
    "@popup 0x10001\nOK.\n";

class HelpViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes(m_dir.file("Lumen.hlp"), kFile);
    SetHelpFilePath(m_dir.file("Lumen.hlp"));
  }
  void TearDown() override {
    QWhatsThis::hideText();
    AfxWinHelp(0, HELP_QUIT);
    SetHelpFilePath({});
  }
  static CHelpViewer* Viewer() { return CHelpViewer::Instance(false); }
  static QString Shown() {
    return Viewer() ? Viewer()->findChild<QTextBrowser*>()->toPlainText() : QString();
  }
  static QToolButton* Button(const char* text) {
    for (QToolButton* b : Viewer()->findChildren<QToolButton*>())
      if (b->text() == QLatin1String(text)) return b;
    return nullptr;
  }
  TempDir m_dir;
};

}  // namespace

TEST(HelpFallback, ATopicOrPopupTheFileLacksFallsBackToTheWindowsTopicThenTheContents) {
  CHelpFile file;
  file.Parse(kFile);
  struct Case {
    unsigned long topic, windowTopic;
    HelpPage page;
  } cases[] = {
      {2, 5, {false, 2}},        // the topic asked for
      {0x20005, 5, {false, 5}},  // unknown number: the window's topic
      {0x20000, 0, {}},          // nothing known: the contents
      {9, 8, {}},                // window topic missing too
      {7, 0, {}},                // an alias of the contents
      {0, 7, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveHelpPage(file, c.topic, c.windowTopic), c.page)
        << c.topic << " " << c.windowTopic;
}

TEST_F(HelpViewerTest, UnknownNumbersOpenTheContentsInsteadOfAnError) {
  // Watched for this test only: a watch left behind would close the next
  // test's dialog.
  bool boxShown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      boxShown = boxShown || qobject_cast<QMessageBox*>(w) != nullptr;
      w->close();
    }
  });
  watch.start(10);
  EXPECT_FALSE(AfxWinHelp(0x20000, HELP_CONTEXT));
  QTest::qWait(50);
  EXPECT_FALSE(boxShown);
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_TRUE(Viewer()->Current().contents);
  EXPECT_TRUE(Shown().contains("Intro.")) << Shown().toStdString();
  // A popup the file lacks opens the page instead of "no help".
  EXPECT_FALSE(AfxWinHelp(0x10002, HELP_CONTEXTPOPUP));
  EXPECT_TRUE(Viewer()->Current().contents);
  EXPECT_TRUE(AfxWinHelp(0x10001, HELP_CONTEXTPOPUP));
}

TEST_F(HelpViewerTest, BackForwardAndContentsMoveThroughThePagesRead) {
  ASSERT_TRUE(AfxWinHelp(2, HELP_CONTEXT));
  CHelpViewer* viewer = Viewer();
  EXPECT_EQ(viewer->windowTitle(), "Demo Help");
  EXPECT_TRUE(Shown().contains("More.")) << Shown().toStdString();
  ASSERT_TRUE(AfxWinHelp(5, HELP_CONTEXT));
  EXPECT_TRUE(Shown().contains("Five."));

  ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
  QTest::keyClick(viewer, Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(Shown().contains("More."));
  QTest::keyClick(viewer, Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(Shown().contains("Five."));
  EXPECT_FALSE(Button("&Forward")->isEnabled());
  QTest::keyClick(viewer, Qt::Key_Backspace);
  EXPECT_TRUE(Shown().contains("More."));
  EXPECT_TRUE(Button("&Forward")->isEnabled());

  // Contents, then a link from it: the forward pages are dropped.
  Button("&Contents")->click();
  EXPECT_TRUE(viewer->Current().contents);
  EXPECT_FALSE(Button("&Contents")->isEnabled());
  emit viewer->findChild<QTextBrowser*>()->anchorClicked(QUrl("topic:5"));
  EXPECT_TRUE(Shown().contains("Five."));
  EXPECT_FALSE(viewer->CanGoForward());
  Button("&Back")->click();
  EXPECT_TRUE(viewer->Current().contents);
  Button("&Back")->click();
  EXPECT_TRUE(Shown().contains("More."));

  AfxWinHelp(0, HELP_QUIT);
  EXPECT_FALSE(viewer->isVisible());
}

TEST_F(HelpViewerTest, HelpOverAModalDialogIsUsableAndStaysWhenTheDialogCloses) {
  QDialog dialog;
  QPointer<CHelpViewer> viewer;
  QString afterClick;
  // A transient window of the dialog while it is open: neither reparented
  // (a new native window, which jumps) nor moved.
  QWindow* handle = nullptr;
  QWindow* transientParent = nullptr;
  QRect placed;
  QTimer::singleShot(0, &dialog, [&] {
    AfxWinHelp(0, HELP_FINDER, &dialog);
    AfxWinHelp(2, HELP_CONTEXT, &dialog);
    viewer = Viewer();
    if (viewer && QTest::qWaitForWindowExposed(viewer)) {
      handle = viewer->windowHandle();
      transientParent = handle->transientParent();
      placed = viewer->geometry();
      // A click through the window system, which a modal dialog would block.
      QToolButton* back = Button("&Back");
      QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {},
                        back->mapTo(viewer, back->rect().center()));
      afterClick = Shown();
    }
    dialog.reject();
  });
  dialog.exec();
  ASSERT_FALSE(viewer.isNull());
  EXPECT_TRUE(afterClick.contains("Intro.")) << afterClick.toStdString();
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->parentWidget(), nullptr);
  EXPECT_TRUE(viewer->isWindow());
  EXPECT_EQ(transientParent, dialog.windowHandle());
  EXPECT_EQ(viewer->windowHandle(), handle);
  EXPECT_EQ(viewer->windowHandle()->transientParent(), nullptr);
  EXPECT_EQ(viewer->geometry(), placed);
}
