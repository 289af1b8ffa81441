#include "orrery/ui/msacal70.h"

#include "platform/ui/resources.h"

#include <QAbstractItemModel>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QEvent>
#include <QPointer>
#include <QTableView>
#include <QLocale>
#include <QPalette>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// The contrast ratio of two colours, from 1 (alike) to 21 (black on white),
// after their relative luminance.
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

// Text colours must stand out from every background they are drawn on.
constexpr double kReadable = 4.5;

double LeastContrast(const QColor& c, std::initializer_list<QColor> backgrounds) {
  double least = 21.0;
  for (const QColor& b : backgrounds) least = std::min(least, Contrast(c, b));
  return least;
}

// wanted, made lighter (lighten) or darker step by step until it is
// readable on all backgrounds, with its hue kept; black or white when no
// shade of it is.
QColor Readable(const QColor& wanted, bool lighten, std::initializer_list<QColor> backgrounds) {
  const float hue = std::max(0.0f, wanted.hslHueF()), saturation = wanted.hslSaturationF();
  const float from = wanted.lightnessF();
  for (int step = 0; step <= 50; ++step) {
    const float lightness = std::clamp(from + (lighten ? 0.02f : -0.02f) * step, 0.0f, 1.0f);
    const QColor shade = QColor::fromHslF(hue, saturation, lightness);
    if (LeastContrast(shade, backgrounds) >= kReadable) return shade;
  }
  const QColor black(Qt::black), white(Qt::white);
  return LeastContrast(black, backgrounds) >= LeastContrast(white, backgrounds) ? black : white;
}

// over with its alpha, laid on an opaque under.
QColor Over(const QColor& over, const QColor& under) {
  const double a = over.alphaF();
  return QColor::fromRgbF(static_cast<float>(over.redF() * a + under.redF() * (1 - a)),
                          static_cast<float>(over.greenF() * a + under.greenF() * (1 - a)),
                          static_cast<float>(over.blueF() * a + under.blueF() * (1 - a)));
}

// Today's mark: the highlight, faint.
QColor TodayRing(const QPalette& palette) {
  QColor ring = palette.color(QPalette::Highlight);
  ring.setAlpha(70);
  return ring;
}

// The fonts of the control's stored state: Arial 8.25 pt bold for the day
// names, 8.25 pt for the days, 12 pt bold for the title.
QFont ArialFont(double points, bool bold) {
  QFont font = MakeFaceFont("Arial", 8, 0, bold ? 700 : 400);
  font.setPointSizeF(points);
  return font;
}

const QDate kFirst(100, 1, 1);
const QDate kLast(9999, 12, 31);

// The calendar's day table as a screen reader reads it: one child per cell,
// numbered as the table view numbers them in its focus events (row by row,
// the day names first), each day named with its full date.
class DayCell : public QAccessibleInterface {
public:
  DayCell(QTableView* view, QCalendarWidget* calendar, int row, int column)
      : m_view(view), m_calendar(calendar), m_row(row), m_column(column) {}

  bool isValid() const override { return m_view && m_calendar; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_view);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override {
    return m_row == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    if (m_row == 0) return Index().data(Qt::DisplayRole).toString();
    const QDate date = Date();
    return date.isValid() ? m_calendar->locale().toString(date, QStringLiteral("dddd, d MMMM yyyy"))
                          : QString();
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect cell = m_view->visualRect(Index());
    return QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid() || m_row == 0) return state;
    state.selectable = true;
    state.focusable = true;
    state.selected = Date() == m_calendar->selectedDate();
    state.focused = m_view->hasFocus() && m_view->currentIndex() == Index();
    return state;
  }

private:
  QModelIndex Index() const { return m_view->model()->index(m_row, m_column); }
  // The cell's date: the table shows the month with the end of the one
  // before in its first rows and the start of the next in its last.
  QDate Date() const {
    bool ok = false;
    const int day = Index().data(Qt::DisplayRole).toInt(&ok);
    if (!ok) return {};
    QDate month(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    if (m_row <= 2 && day > 20) month = month.addMonths(-1);
    if (m_row >= 4 && day < 15) month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
  }

  QPointer<QTableView> m_view;
  QPointer<QCalendarWidget> m_calendar;
  int m_row, m_column;
};

class DayTable : public QAccessibleWidget {
public:
  DayTable(QTableView* view, QCalendarWidget* calendar)
      : QAccessibleWidget(view, QAccessible::Table), m_view(view), m_calendar(calendar) {}
  ~DayTable() override {
    for (QAccessible::Id id : m_ids) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override {
    const QAbstractItemModel* model = m_view->model();
    return model ? model->rowCount() * model->columnCount() : 0;
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (m_ids.size() < static_cast<size_t>(childCount())) m_ids.resize(childCount(), 0);
    if (!m_ids[index]) {
      const int columns = m_view->model()->columnCount();
      m_ids[index] = QAccessible::registerAccessibleInterface(
          new DayCell(m_view, m_calendar, index / columns, index % columns));
    }
    return QAccessible::accessibleInterface(m_ids[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (size_t i = 0; i < m_ids.size(); ++i)
      if (m_ids[i] && QAccessible::accessibleInterface(m_ids[i]) == child)
        return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex index = m_view->indexAt(m_view->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row() * m_view->model()->columnCount() + index.column())
                           : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex index = m_view->currentIndex();
    return m_view->hasFocus() && index.isValid()
               ? child(index.row() * m_view->model()->columnCount() + index.column())
               : nullptr;
  }

private:
  QTableView* m_view;
  QCalendarWidget* m_calendar;
  mutable std::vector<QAccessible::Id> m_ids;
};

QAccessibleInterface* DayTableAccessible(const QString&, QObject* object) {
  auto* view = qobject_cast<QTableView*>(object);
  if (!view || view->objectName() != QLatin1String("qt_calendar_calendarview")) return nullptr;
  auto* calendar = qobject_cast<QCalendarWidget*>(view->parentWidget());
  return calendar ? new DayTable(view, calendar) : nullptr;
}

// Before the first calendar is made: an active screen reader asks for the
// table's interface as soon as it exists.
QCalendarWidget* NewCalendar(QWidget* parent) {
  static const bool accessible = (QAccessible::installFactory(DayTableAccessible), true);
  (void)accessible;
  return new QCalendarWidget(parent);
}

}  // namespace

CMsacal70::CMsacal70(QWidget* parent) : QWidget(parent), m_calendar(NewCalendar(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_calendar);
  setFocusProxy(m_calendar);

  // Month and day names in English, as every date text of the program.
  QLocale english(QLocale::English, QLocale::UnitedStates);
  m_calendar->setLocale(english);
  m_calendar->setFirstDayOfWeek(QLocale::system().firstDayOfWeek());
  m_calendar->setDateRange(kFirst, kLast);
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  m_calendar->setFont(ArialFont(8.25, false));
  QTextCharFormat header = m_calendar->headerTextFormat();
  header.setFont(ArialFont(8.25, true));
  m_calendar->setHeaderTextFormat(header);
  if (auto* title = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    const QFont font = ArialFont(12, true);
    title->setFont(font);
    for (QWidget* child : title->findChildren<QWidget*>()) child->setFont(font);
  }

  // Names for screen readers: the day table and the month arrows show none.
  m_calendar->setAccessibleName(QStringLiteral("Calendar"));
  if (auto* view = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
    view->setAccessibleName(QStringLiteral("Calendar"));
  if (auto* b = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_prevmonth")))
    b->setAccessibleName(QStringLiteral("Previous Month"));
  if (auto* b = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth")))
    b->setAccessibleName(QStringLiteral("Next Month"));

  ApplyColours();

  m_value = QDate::currentDate();
  Today();

  connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { Reconcile(); });
  // A click on a day of another month shows that month before it selects the
  // day: look once both have happened.
  connect(m_calendar, &QCalendarWidget::currentPageChanged, this,
          [this] { QTimer::singleShot(0, this, [this] { Reconcile(); }); });
  connect(m_calendar, &QCalendarWidget::activated, this, [this] {
    Reconcile();
    Raise(kDblClick);
  });
}

short CMsacal70::GetYear() const { return static_cast<short>(m_value.year()); }
short CMsacal70::GetMonth() const { return static_cast<short>(m_value.month()); }
short CMsacal70::GetDay() const { return static_cast<short>(m_value.day()); }

CDateTime CMsacal70::GetValue() const {
  return CDateTime(m_value.year(), m_value.month(), m_value.day());
}

bool CMsacal70::SetValue(const QDate& date) {
  if (!date.isValid() || date < kFirst || date > kLast) return false;
  m_value = date;
  const QSignalBlocker block(m_calendar);
  m_calendar->setSelectedDate(date);
  m_calendar->setCurrentPage(date.year(), date.month());
  return true;
}

bool CMsacal70::SetYear(short year) {
  if (year < kFirst.year() || year > kLast.year()) return false;
  const int day = std::min(m_value.day(), QDate(year, m_value.month(), 1).daysInMonth());
  return SetValue(QDate(year, m_value.month(), day));
}

bool CMsacal70::SetMonth(short month) {
  if (month < 1 || month > 12) return false;
  const int day = std::min(m_value.day(), QDate(m_value.year(), month, 1).daysInMonth());
  return SetValue(QDate(m_value.year(), month, day));
}

bool CMsacal70::SetDay(short day) {
  if (day < 1 || day > m_value.daysInMonth()) return false;
  return SetValue(QDate(m_value.year(), m_value.month(), day));
}

void CMsacal70::Today() {
  const CDateTime now = CDateTime::GetCurrentTime();
  const QDate today(now.GetYear(), now.GetMonth(), now.GetDay());
  const QDate before = m_value;
  if (SetValue(today) && today != before) Raise(kAfterUpdate);
}

void CMsacal70::Reconcile() {
  const QDate chosen = m_calendar->selectedDate();
  const int year = m_calendar->yearShown(), month = m_calendar->monthShown();
  if (chosen.isValid() && chosen != m_value) {
    SetValue(chosen);
    Raise(kAfterUpdate);
    return;
  }
  if (year == m_value.year() && month == m_value.month()) return;
  const bool newYear = year != m_value.year();
  const int day = std::min(m_value.day(), QDate(year, month, 1).daysInMonth());
  if (!SetValue(QDate(year, month, day))) {
    SetValue(m_value);  // back to the value's own month
    return;
  }
  Raise(newYear ? kNewYear : kNewMonth);
}

void CMsacal70::Raise(int event) {
  if (onEvent) onEvent(event);
}

void CMsacal70::SetMarkedDays(int year, int month, unsigned days) {
  m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  if (QDate(year, month, 1).isValid()) {
    const int count = QDate(year, month, 1).daysInMonth();
    for (int d = 1; d <= count; ++d)
      if (days & (1u << (d - 1))) m_calendar->setDateTextFormat(QDate(year, month, d), bold);
  }
  const CDateTime now = CDateTime::GetCurrentTime();
  const QDate today(now.GetYear(), now.GetMonth(), now.GetDay());
  QTextCharFormat mark = m_calendar->dateTextFormat(today);
  mark.setBackground(TodayRing(palette()));
  mark.setFontUnderline(true);
  m_calendar->setDateTextFormat(today, mark);
}

void CMsacal70::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyColours();
}

void CMsacal70::ApplyColours() {
  const QPalette& colours = palette();
  const QColor text = colours.color(QPalette::Text);
  const QColor base = colours.color(QPalette::Base);
  const QColor header = colours.color(QPalette::AlternateBase);
  const QColor today = Over(TodayRing(colours), base);
  // A dark theme's text is lighter than its background.
  const bool dark = Luminance(text) > Luminance(base);

  // The day names lie on the alternate base; weekends are red on both, in
  // the shade the palette's backgrounds need.
  QTextCharFormat names = m_calendar->headerTextFormat();
  names.setForeground(Readable(text, dark, {header}));
  m_calendar->setHeaderTextFormat(names);
  QTextCharFormat weekend;
  weekend.setForeground(Readable(QColor(Qt::red), dark, {base, header, today}));
  const QList<Qt::DayOfWeek> working = m_calendar->locale().weekdays();
  for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
    const auto d = static_cast<Qt::DayOfWeek>(day);
    m_calendar->setWeekdayTextFormat(d, working.contains(d) ? QTextCharFormat() : weekend);
  }

  // Today's mark follows the palette too.
  const CDateTime now = CDateTime::GetCurrentTime();
  const QDate date(now.GetYear(), now.GetMonth(), now.GetDay());
  QTextCharFormat mark = m_calendar->dateTextFormat(date);
  if (mark.hasProperty(QTextFormat::BackgroundBrush)) {
    mark.setBackground(TodayRing(colours));
    m_calendar->setDateTextFormat(date, mark);
  }
}
