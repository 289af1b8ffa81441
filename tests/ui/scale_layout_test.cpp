// Where things go at the scale factor the test runs at (registered at 1,
// 1.25, 1.5 and 2): the pictures of the Info page and the About box stay in
// their template boxes, at the screen's density, the time zone list drops
// down no higher than its template says and wide enough for every name, and
// the help viewer opens inside the screen.
#include "orrery/res/ui_ids.h"
#include "orrery/res/ui_resources.h"
#include "orrery/ui/about_dlg.h"
#include "orrery/ui/info_page.h"
#include "orrery/ui/location_dlg.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/ids.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "tests/ui/orrery_fixture.h"
#include "tests/ui/ui_test_util.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The one picture of a window's template and its box in pixels.
struct Picture {
  QLabel* label = nullptr;
  QRect box;
};

Picture FindPicture(QWidget* window, const CWndHost& host) {
  Picture found;
  for (QLabel* label : window->findChildren<QLabel*>())
    if (!label->pixmap().isNull()) found.label = label;
  const DialogTemplate* t = host.GetTemplate();
  for (size_t i = 0; t && i < t->count; ++i)
    if (t->controls[i].kind == ControlKind::Picture) {
      const ControlTemplate& c = t->controls[i];
      found.box = DialogUnitsToPixels(DialogBaseUnits(window->font()), c.x, c.y, c.cx, c.cy);
    }
  return found;
}

void ExpectSharpInside(const Picture& p, const QSize& window, const char* name) {
  ASSERT_NE(p.label, nullptr) << name;
  const QPixmap pixmap = p.label->pixmap();
  const qreal ratio = qApp->devicePixelRatio();
  EXPECT_TRUE(p.box.contains(p.label->geometry())) << name;
  EXPECT_TRUE(QRect(QPoint(), window).contains(p.label->geometry())) << name;
  // One pixel of the picture for each device pixel.
  EXPECT_EQ(pixmap.devicePixelRatio(), ratio) << name;
  const QSizeF shown = pixmap.deviceIndependentSize();
  const int frame = 2 * p.label->frameWidth();
  EXPECT_LE(shown.width(), p.label->width() - frame) << name;
  EXPECT_LE(shown.height(), p.label->height() - frame) << name;
  // As large as its box allows, up to its own 150 pixels.
  const int room = std::min(p.box.width(), p.box.height()) - frame;
  EXPECT_GE(shown.width(), std::min(150, room) - 1) << name;
}

}  // namespace

TEST(ScaleLayout, ThePicturesStayInTheirBoxesAtTheScreensDensity) {
  SetUiResources(&OrreryUiResources());
  // Sharp at 2 and 3 needs the larger renderings.
  EXPECT_EQ(LoadBitmap(IDB_PICTURE, 2).width(), 300);
  EXPECT_EQ(LoadBitmap(IDB_PICTURE, 3).width(), 450);
  {
    CInfoPage info;
    ASSERT_TRUE(info.CreatePage());
    ExpectSharpInside(FindPicture(&info, info), info.GetTemplateSize(), "Info");
  }
  {
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    ExpectSharpInside(FindPicture(&about, about), about.GetTemplateSize(), "About");
  }
  SetUiResources(nullptr);
}

TEST(ScaleLayout, TheHelpViewerOpensInsideTheScreen) {
  QWidget window;
  window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 200, 0, 0));
  window.show();
  window.activateWindow();
  CHelpViewer* viewer = CHelpViewer::Instance(true);
  viewer->Open(HelpPage{});
  const QRect room = viewer->screen()->availableGeometry();
  EXPECT_TRUE(room.contains(viewer->geometry()))
      << viewer->geometry().x() << "," << viewer->geometry().y() << " "
      << viewer->geometry().width() << "x" << viewer->geometry().height() << " in " << room.width()
      << "x" << room.height();
  viewer->close();
}

class ZoneList : public OrreryTest {};

TEST_F(ZoneList, DropsAsHighAsItsTemplateAndWideEnoughForEveryName) {
  CLocationStore places;
  LocationRecord record = Place("", 0, 0);
  CLocationDlg dialog;
  dialog.Prepare(&places, &record);
  ASSERT_TRUE(dialog.Create());
  dialog.show();
  CComboBox* zones = dialog.GetZoneBox();
  ASSERT_GT(zones->GetCount(), 50);
  zones->showPopup();
  QAbstractItemView* list = zones->view();
  ASSERT_TRUE(list->isVisible());
  EXPECT_LE(list->window()->height(), (zones->maxVisibleItems() + 1) * list->sizeHintForRow(0) + 8);
  EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
  zones->hidePopup();
}

TEST(ScaleLayout, AMessageBoxIsWideEnoughForItsCaption) {
  const QString caption = QStringLiteral("Select New or Existing Source File");
  int width = 0, needed = 0;
  OnNextModal([&](QWidget* box) {
    QFont bold = box->font();
    bold.setBold(true);
    width = box->width();
    // The caption and a title bar's three buttons beside it.
    needed = QFontMetrics(bold).horizontalAdvance(caption) +
             3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    static_cast<QMessageBox*>(box)->reject();
  });
  AfxMessageBox(nullptr, QStringLiteral("Create it?"), MB_YESNO | MB_ICONQUESTION, caption);
  EXPECT_GT(width, needed);
}
