// The calendar's colours under light and dark palettes: the day names, the
// weekend days and today's mark read at least 4.5:1 against what they are
// drawn on, and weekends still stand out from working days; flat frames
// take the new palette's colour too.
#include "orrery/ui/msacal70.h"
#include "platform/ui/edit.h"
#include "platform/ui/frames.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QPalette>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

double Luminance(const QColor& c) {
  auto channel = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A palette of the colours a desktop's dark theme gives.
QPalette Dark(QColor window, QColor base, QColor alternate, QColor text, QColor highlight) {
  QPalette p(window);
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, window);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, base);
    p.setColor(group, QPalette::AlternateBase, alternate);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::Highlight, highlight);
    p.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  return p;
}

// The colour a cell's brush gives laid over base.
QColor Shown(const QVariant& brush, const QColor& base) {
  const QColor c = brush.value<QBrush>().color();
  const double a = c.alphaF();
  return QColor::fromRgbF(static_cast<float>(c.redF() * a + base.redF() * (1 - a)),
                          static_cast<float>(c.greenF() * a + base.greenF() * (1 - a)),
                          static_cast<float>(c.blueF() * a + base.blueF() * (1 - a)));
}

struct PaletteCase {
  const char* name;
  QPalette palette;
};

}  // namespace

TEST(CalendarColours, ReadableUnderLightAndDarkPalettes) {
  const QPalette original = QApplication::palette();
  const PaletteCase cases[] = {
      {"light", QApplication::style()->standardPalette()},
      // The day cells of a mid-dark theme, where Qt's red reads 2.6:1.
      {"dark grey",
       Dark(QColor(0x35, 0x35, 0x35), QColor(0x40, 0x40, 0x40), QColor(0x60, 0x60, 0x60),
            QColor(0xee, 0xee, 0xee), QColor(0x35, 0x84, 0xe4))},
      {"near black",
       Dark(QColor(0x24, 0x24, 0x24), QColor(0x1e, 0x1e, 0x1e), QColor(0x2a, 0x2a, 0x2a),
            QColor(0xff, 0xff, 0xff), QColor(0x2a, 0x82, 0xda))},
  };
  CMsacal70 calendar;
  calendar.resize(400, 260);
  calendar.show();
  CEdit framed;
  UseFlatFrame(&framed);
  // Today is marked, and the month shown is today's.
  const QDate today = QDate::currentDate();
  calendar.SetMarkedDays(today.year(), today.month(), 1u);
  auto* view = calendar.GetCalendarWidget()->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  const QAbstractItemModel* model = view->model();
  for (const PaletteCase& c : cases) {
    // A palette the desktop sets while the program runs.
    QApplication::setPalette(c.palette);
    QApplication::processEvents();  // the change reaches the widgets posted
    const QColor base = c.palette.color(QPalette::Base);
    int weekendCells = 0;
    std::string unreadable;
    for (int row = 0; row < model->rowCount(); ++row)
      for (int col = 0; col < model->columnCount(); ++col) {
        const QModelIndex index = model->index(row, col);
        const bool header = row == 0;
        const int day = index.data().toInt();
        // Days of the months before and after are Qt's disabled text.
        const bool inMonth = header || !((row == 1 && day > 7) || (row >= 5 && day < 15));
        if (!inMonth) continue;
        const QColor fg = Shown(index.data(Qt::ForegroundRole), base);
        const QColor bg = Shown(index.data(Qt::BackgroundRole), base);
        const QColor text = c.palette.color(QPalette::Text);
        if (fg.red() > fg.green() + 30 && fg.red() > fg.blue() + 30) {
          ++weekendCells;
        } else if (!header) {
          EXPECT_EQ(fg, text) << c.name << " " << row << "," << col;
        }
        const double ratio = Contrast(fg, bg);
        if (ratio < 4.5)
          unreadable += " " + index.data().toString().toStdString() + " (" +
                        std::to_string(ratio).substr(0, 4) + ":1)";
      }
    EXPECT_EQ(unreadable, "") << c.name;
    EXPECT_EQ(framed.palette().color(QPalette::WindowText), c.palette.color(QPalette::Dark))
        << c.name;
    // Two columns of red, the day names included.
    EXPECT_GE(weekendCells, 2 * 5) << c.name;
  }
  QApplication::setPalette(original);
}
