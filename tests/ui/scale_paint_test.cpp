// Painting at the scale factor the test runs at (it is registered at 1,
// 1.25, 1.5 and 2): the world map covers its whole area with its border on
// every side, a flat frame is as thick along an edit's lines as beside
// them, and an edit of whole lines shows none cut. Each control is drawn at several offsets, since
// at a fractional factor where a logical pixel falls among the device pixels depends on it.
#include "orrery/res/ui_ids.h"
#include "orrery/res/ui_resources.h"
#include "orrery/ui/world_map_ctrl.h"
#include "platform/ui/edit.h"
#include "platform/ui/frames.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const QColor kUnpainted(255, 0, 255);

// widget drawn into a picture at the application's device pixel ratio, at
// the logical offset at, over a colour nothing in the program paints.
QImage Render(QWidget& widget, QPoint at, qreal ratio) {
  const QSize logical = widget.size() + QSize(2 * at.x(), 2 * at.y());
  QImage image(QSize(static_cast<int>(std::ceil(logical.width() * ratio)),
                     static_cast<int>(std::ceil(logical.height() * ratio))),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(kUnpainted);
  widget.render(&image, at);
  return image;
}

// The device pixels of the logical span [from, from + size): its ends
// rounded half up, as Qt places a widget among device pixels.
struct Span {
  int first, last;
};
Span DeviceSpan(int from, int size, qreal ratio) {
  return {static_cast<int>(std::floor(from * ratio + 0.5)),
          static_cast<int>(std::floor((from + size) * ratio + 0.5)) - 1};
}

qreal Ratio() { return qApp->devicePixelRatio(); }

}  // namespace

TEST(ScalePaint, TheMapPaintsItsWholeAreaWithItsBorderOnEverySide) {
  SetUiResources(&OrreryUiResources());
  QWidget host;
  host.resize(500, 300);
  CWorldMapCtrl map;
  ASSERT_TRUE(map.Create(IDB_WORLD, QRect(QPoint(0, 0), map.CalcWindowSize(QSize(305, 169))), &host,
                         IDC_MAP));
  host.show();
  const QColor border = map.palette().color(QPalette::Shadow);
  for (const QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 3), QPoint(3, 2)}) {
    const QImage image = Render(map, at, Ratio());
    const Span xs = DeviceSpan(at.x(), map.width(), Ratio());
    const Span ys = DeviceSpan(at.y(), map.height(), Ratio());
    int unpainted = 0, offBorder = 0;
    for (int y = ys.first; y <= ys.last; ++y)
      for (int x = xs.first; x <= xs.last; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.rgb() == kUnpainted.rgb()) ++unpainted;
        const bool edge = x == xs.first || x == xs.last || y == ys.first || y == ys.last;
        if (edge && c.rgb() != border.rgb()) ++offBorder;
      }
    EXPECT_EQ(unpainted, 0) << "at " << at.x() << "," << at.y();
    EXPECT_EQ(offBorder, 0) << "at " << at.x() << "," << at.y();
  }
  SetUiResources(nullptr);
}

TEST(ScalePaint, AFlatFrameIsEvenAlongAndBesideAnEditsLines) {
  QWidget host;
  CEdit edit(&host);
  edit.setReadOnly(true);
  edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  UseFlatFrame(&edit);
  // Whole lines leave blank room under the last line, inside the frame.
  edit.SetWholeLines(true);
  edit.setGeometry(0, 0, 203, 117);
  edit.setPlainText(QStringLiteral("One line\nAnother line"));
  host.resize(300, 200);
  host.show();
  ASSERT_LT(edit.viewport()->geometry().bottom(), edit.height() - 2);
  const QColor frame = edit.palette().color(QPalette::WindowText);
  for (const QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 3), QPoint(3, 2)}) {
    const QImage image = Render(edit, at, Ratio());
    const Span xs = DeviceSpan(at.x(), edit.width(), Ratio());
    const Span ys = DeviceSpan(at.y(), edit.height(), Ratio());
    // The thickness of the line at each point of a side, from the outside in.
    auto thickness = [&](int x, int y, int dx, int dy) {
      int n = 0;
      while (image.pixel(x + n * dx, y + n * dy) == frame.rgb()) ++n;
      return n;
    };
    const int corner = static_cast<int>(std::ceil(3 * Ratio()));
    const int left = thickness(xs.first, ys.first + corner, 1, 0);
    const int top = thickness(xs.first + corner, ys.first, 0, 1);
    const int bottom = thickness(xs.first + corner, ys.last, 0, -1);
    EXPECT_GE(left, 1);
    EXPECT_GE(top, 1);
    EXPECT_GE(bottom, 1);
    std::string uneven;
    for (int y = ys.first + corner; y <= ys.last - corner; ++y)
      if (thickness(xs.first, y, 1, 0) != left) uneven += " left@" + std::to_string(y);
    for (int x = xs.first + corner; x <= xs.last - corner; ++x) {
      if (thickness(x, ys.first, 0, 1) != top) uneven += " top@" + std::to_string(x);
      if (thickness(x, ys.last, 0, -1) != bottom) uneven += " bottom@" + std::to_string(x);
    }
    EXPECT_EQ(uneven, "") << "at " << at.x() << "," << at.y();
  }
}

TEST(ScalePaint, AnEditOfWholeLinesCutsNoLineInHalf) {
  QWidget host;
  CEdit edit(&host);
  edit.setReadOnly(true);
  edit.setFont(MakeFaceFont("MS Sans Serif", 8));
  edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit.SetWholeLines(true);
  edit.setPlainText(QStringLiteral(
      "Press Edit to modify the Source file you selected.  Press Generate to create a Quote "
      "file from your selected Source.  The New button allows you to either select an "
      "existing file, or type in the name of a file you want created."));
  host.resize(400, 200);
  host.show();
  // Adagio's status box, and a few heights about it.
  for (int height = 50; height <= 62; ++height) {
    edit.setGeometry(0, 0, 311, height);
    QApplication::processEvents();
    const QTextLayout* layout = edit.document()->firstBlock().layout();
    ASSERT_GE(layout->lineCount(), 4);
    const qreal margin = edit.document()->documentMargin();
    const int shown = edit.viewport()->height();
    int whole = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const qreal top = margin + line.y(), bottom = top + line.height();
      if (top >= shown) break;
      EXPECT_LE(bottom, shown) << "line " << i << " of an edit " << height << " high";
      ++whole;
    }
    EXPECT_GE(whole, 2) << height;
  }
}
