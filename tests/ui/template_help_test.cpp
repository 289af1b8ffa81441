// F1 in every window of both programs opens that window's page of the help
// file shipped with them, never an error about a number the file lacks.
#include "adagio/res/ui_resources.h"
#include "orrery/res/ui_resources.h"
#include "platform/ui/dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(TemplateHelp, F1InEveryWindowOpensItsOwnPage) {
  CHelpFile file;
  QString error;
  ASSERT_TRUE(file.Load(LUMEN_HELP_FILE, &error)) << error.toStdString();
  SetHelpFilePath(LUMEN_HELP_FILE);
  for (const UiResources* res : {&OrreryUiResources(), &AdagioUiResources()}) {
    SetUiResources(res);
    for (size_t d = 0; d < res->dialogCount; ++d) {
      const unsigned id = res->dialogs[d].id;
      CDialog dialog(id);
      ASSERT_TRUE(dialog.Create()) << id;
      dialog.show();
      // A message instead of help would wait for an answer: it gets one.
      int messages = 0;
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &dialog) {
          ++messages;
          modal->close();
        }
      });
      answer.start(20);
      QTest::keyClick(&dialog, Qt::Key_F1);
      CHelpViewer* viewer = CHelpViewer::Instance(false);
      ASSERT_NE(viewer, nullptr) << id;
      // Its topic, or the contents where the window's number stands for them.
      const HelpPage expected = file.FindTopic(id) ? HelpPage{false, id} : HelpPage{};
      EXPECT_EQ(viewer->Current(), expected) << "template " << id;
      EXPECT_EQ(messages, 0) << "template " << id << " showed a message";
      AfxWinHelp(0, HELP_QUIT);
    }
  }
  SetUiResources(nullptr);
  SetHelpFilePath({});
}
