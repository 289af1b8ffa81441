// The Dates page and its calendar: the calendar's properties and events,
// the notes view and its blank lines, Edit Notes, Today, the report date and
// the bold days.
#include "orrery/notes/note_store.h"
#include "orrery/report/report_doc.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/menu_edit.h"
#include "orrery/ui/msacal70.h"
#include "orrery/ui/note_dlg.h"
#include "orrery/ui/scd_sheet.h"
#include "tests/ui/orrery_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QPointer>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>

#include <vector>

namespace {

// The calendar's grid cell of a day of the month shown: days before the
// 15th are the first cells with their number, later days the last ones
// (the first and last rows also show days of the months around).
QRect DayCell(QCalendarWidget* calendar, int day) {
  // The calendar grid is found by its Qt internal object name.
  auto* view = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
  QAbstractItemModel* model = view->model();
  QModelIndex found;
  // Row 0 is skipped because it holds the day-name headers, not day numbers.
  for (int row = 1; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      if (model->data(index).toInt() != day) continue;
      // Example: day 5 can also appear in the trailing row as next month's 5, and keeping the
      // first match picks this month's. Day 30 can also appear in the leading row as last month's
      // 30, and keeping the last match picks this month's.
      if (!found.isValid() || day >= 15) found = index;
    }
  return view->visualRect(found);
}

QWidget* GridOf(QCalendarWidget* calendar) {
  return calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"))
      ->viewport();
}

void ClickDay(QCalendarWidget* calendar, int day) {
  // Clicks the middle of the cell on the viewport, then processes events so the calendar's
  // handlers run before the test checks anything.
  QTest::mouseClick(GridOf(calendar), Qt::LeftButton, {}, DayCell(calendar, day).center());
  QApplication::processEvents();
}

void NextMonth(QCalendarWidget* calendar) {
  calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))->click();
  QApplication::processEvents();
}

// A calendar on its own, not on any page, recording every event code it raises, in order.
class CalendarTest : public ::testing::Test {
protected:
  CalendarTest() {
    calendar.onEvent = [this](int e) { events.push_back(e); };
    calendar.resize(330, 200);
    calendar.show();
    // Waits until the calendar is on screen, so mouse and key input reach the grid.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&calendar));
  }
  // Sets year, then month, then day, and each call must be accepted.
  void Set(int year, int month, int day) {
    EXPECT_TRUE(calendar.SetYear(static_cast<short>(year)));
    EXPECT_TRUE(calendar.SetMonth(static_cast<short>(month)));
    EXPECT_TRUE(calendar.SetDay(static_cast<short>(day)));
  }
  QDate Value() { return QDate(calendar.GetYear(), calendar.GetMonth(), calendar.GetDay()); }
  CMsacal70 calendar;
  std::vector<int> events;
};

class DatePageTest : public OrreryTest {
protected:
  // A sheet on the fixture's document. The QPointer becomes null if the sheet is deleted
  // elsewhere, and then the destructor's delete does nothing.
  DatePageTest() : sheet(new CScdSheet) {
    sheet->SetDocument(&Doc());
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
  }
  ~DatePageTest() override {
    // Clears any time a test fixed, so it does not carry over into the next test.
    CDateTime::FixCurrentTime(CDateTime());
    delete sheet.data();
  }
  void Open() {
    // Page 1 is the Dates page, and the assert checks that it really became active.
    sheet->SetActivePage(1);
    ASSERT_EQ(sheet->GetActivePage(), &page());
  }
  CDatePage& page() { return sheet->GetDatePage(); }
  CMsacal70& calendar() { return *page().GetCalendar(); }
  QString View() { return page().GetNotesView()->toPlainText(); }
  // The date is set first, so the texts and the reminder flag go to that day.
  void Write(const CDateTime& date, const std::string& dated, const std::string& annual,
             int remind = 0) {
    CNoteStore& notes = *Doc().GetNoteStore();
    notes.SetDate(date);
    notes.SetDatedText(dated);
    notes.SetAnnualText(annual);
    notes.SetRemind(remind);
  }
  bool Bold(int year, int month, int day) {
    // A day counts as marked only when its text format is bold.
    return calendar().GetCalendarWidget()->dateTextFormat(QDate(year, month, day)).fontWeight() ==
           QFont::Bold;
  }
  QPointer<CScdSheet> sheet;
};

}  // namespace

TEST_F(CalendarTest, SettingYearMonthAndDayInTurnNeverPassesAnInvalidDate) {
  struct Case {
    QDate from;
    int year, month, day;
  } cases[] = {
      {{2026, 1, 31}, 2028, 2, 29},  // 31 January -> February: its last day on the way
      {{2028, 2, 29}, 2027, 3, 31},  // 29 February into a common year
      {{2026, 12, 31}, 2026, 4, 30},
      {{2026, 5, 15}, 9999, 12, 31},
  };
  for (const Case& c : cases) {
    Set(c.from.year(), c.from.month(), c.from.day());
    EXPECT_TRUE(calendar.SetYear(static_cast<short>(c.year)));
    // Each step on its own must leave a real date. Example: 31 January 2028 cannot become 31
    // February, and 29 February 2028 cannot become 29 February 2027.
    EXPECT_TRUE(Value().isValid());
    EXPECT_TRUE(calendar.SetMonth(static_cast<short>(c.month)));
    EXPECT_TRUE(Value().isValid());
    EXPECT_TRUE(calendar.SetDay(static_cast<short>(c.day)));
    EXPECT_EQ(Value(), QDate(c.year, c.month, c.day)) << c.from.toString().toStdString();
    EXPECT_EQ(calendar.GetCalendarWidget()->selectedDate(), Value());
    EXPECT_EQ(calendar.GetValue(), CDateTime(c.year, c.month, c.day));
  }
  // These calls come from the program itself, so the recorder must stay empty.
  EXPECT_TRUE(events.empty()) << "the program's own changes raise no events";
}

TEST_F(CalendarTest, ValuesOutOfRangeChangeNothing) {
  // April has 30 days, so SetDay(31) below is out of range. Years are limited to 100 through 9999.
  Set(2026, 4, 10);
  EXPECT_FALSE(calendar.SetMonth(13));
  EXPECT_FALSE(calendar.SetMonth(0));
  EXPECT_FALSE(calendar.SetDay(31));
  EXPECT_FALSE(calendar.SetDay(0));
  EXPECT_FALSE(calendar.SetYear(99));
  EXPECT_FALSE(calendar.SetYear(10000));
  EXPECT_EQ(Value(), QDate(2026, 4, 10));
}

TEST_F(CalendarTest, TheUsersActionsRaiseOneEventEach) {
  Set(2026, 11, 20);
  // One click gives exactly one kAfterUpdate.
  ClickDay(calendar.GetCalendarWidget(), 5);
  EXPECT_EQ(Value(), QDate(2026, 11, 5));
  EXPECT_EQ(events, std::vector<int>{CMsacal70::kAfterUpdate});

  events.clear();
  // Going from November to December keeps the day, 5, and raises only kNewMonth.
  NextMonth(calendar.GetCalendarWidget());
  EXPECT_EQ(events, std::vector<int>{CMsacal70::kNewMonth});
  EXPECT_EQ(Value(), QDate(2026, 12, 5));

  // Across New Year: one event, the year's.
  events.clear();
  // Going from December into January raises kNewYear and no kNewMonth.
  NextMonth(calendar.GetCalendarWidget());
  EXPECT_EQ(events, std::vector<int>{CMsacal70::kNewYear});
  EXPECT_EQ(Value(), QDate(2027, 1, 5));

  // A day of another month reached with the arrow keys is a day chosen.
  Set(2027, 1, 31);
  events.clear();
  // Right arrow from 31 January lands on 1 February, and a day reached this way counts as chosen.
  QTest::keyClick(GridOf(calendar.GetCalendarWidget()), Qt::Key_Right);
  QApplication::processEvents();
  EXPECT_EQ(Value(), QDate(2027, 2, 1));
  EXPECT_EQ(events, std::vector<int>{CMsacal70::kAfterUpdate});

  events.clear();
  // Return is reported the same way as a double click.
  QTest::keyClick(GridOf(calendar.GetCalendarWidget()), Qt::Key_Return);
  EXPECT_EQ(events, std::vector<int>{CMsacal70::kDblClick});
}

TEST_F(CalendarTest, TodayRaisesADateChangeOnlyWhenItMoves) {
  CDateTime::FixCurrentTime(CDateTime(2026, 12, 11, 9, 0, 0));
  Set(2026, 3, 1);
  // The first call moves from 1 March to 11 December. The second finds the date already there, so
  // only one event is expected.
  calendar.Today();
  calendar.Today();
  EXPECT_EQ(Value(), QDate(2026, 12, 11));
  EXPECT_EQ(events, std::vector<int>{CMsacal70::kAfterUpdate});
  CDateTime::FixCurrentTime(CDateTime());
}

TEST_F(DatePageTest, OpensOnTheReportDateAndFollowsTheDayChosen) {
  // SetReportDate takes month, day, year.
  Write(CDateTime(2027, 3, 9), "Dentist", "");
  Write(CDateTime(2027, 3, 10), "Library books", "");
  Doc().SetReportDate(3, 9, 2027);
  Open();
  EXPECT_EQ(calendar().GetValue(), CDateTime(2027, 3, 9));
  // The notes view ends each part it shows with a blank line.
  EXPECT_EQ(View(), "Dentist\n\n");
  ClickDay(calendar().GetCalendarWidget(), 10);
  EXPECT_EQ(View(), "Library books\n\n");
  // Choosing a day moves the note store's date as well.
  EXPECT_EQ(Doc().GetNoteStore()->GetDate(), CDateTime(2027, 3, 10));
}

TEST_F(DatePageTest, EmptyPartsLeaveNoBlankLines) {
  const CDateTime day(2027, 6, 7);
  // 7 June 2027 is a Monday, so the flagged day two days later is a Wednesday, shown as "(Wed)".
  Write(day.AddDays(2), "Flagged", "", 1);  // an advance reminder for day
  struct Case {
    const char* dated;
    const char* annual;
    bool reminder;
    const char* shown;
  } cases[] = {
      {"A", "B", false, "A\n\nB\n\n"},
      {"", "B", false, "B\n\n"},
      {"A", "", false, "A\n\n"},
      {"", "", false, ""},
      {"A", "", true, "A\n\nAnd Don't Forget...\n(Wed) - Flagged\n\n"},
  };
  Open();
  // Each round rewrites both days and sets the calendar again. The program's own Set calls raise
  // no events, so the view is refreshed by hand with UpdateNotesView.
  for (const Case& c : cases) {
    Write(day, c.dated, c.annual);
    Write(day.AddDays(2), "Flagged", "", c.reminder ? 1 : 0);
    calendar().SetYear(2027);
    calendar().SetMonth(6);
    calendar().SetDay(7);
    page().UpdateNotesView();
    EXPECT_EQ(View(), c.shown) << c.dated << "/" << c.annual;
  }
}

TEST_F(DatePageTest, ShowQuotationsAppendsTheDaysQuotationAfterTheNotes) {
  // The shown quote file becomes the current quotation list.
  const std::string path = MakeQuoteFile("q.day", "Sayings", "", "Every day is a good day.");
  CQuoteList& list = *Doc().GetQuoteList();
  list.SetCurrent(list.AddFile(path));
  Write(CDateTime(2027, 2, 2), "", "B");
  Doc().SetReportDate(2, 2, 2027);
  Open();
  EXPECT_EQ(View(), "B\n\n");
  page().SendCommand(ID_SHOW_QUOTATIONS);
  EXPECT_TRUE(page().GetNotesView()->GetQuoteCheck());
  EXPECT_TRUE(View().startsWith("B\n\n"));
  EXPECT_GT(View().size(), 3);
  // "B\n\n" is three characters long, so everything from index 3 on must be the day's quotation.
  EXPECT_EQ(View().mid(3).toStdString(), list.GetDailyQuote());
  // The command toggles, so sending it a second time removes the quotation again.
  page().SendCommand(ID_SHOW_QUOTATIONS);
  EXPECT_EQ(View(), "B\n\n");
}

TEST_F(DatePageTest, AnotherMonthSelectsItsFirstDay) {
  Write(CDateTime(2027, 5, 1), "May Day", "");
  Doc().SetReportDate(4, 20, 2027);
  Open();
  // A new month opens on its 1st, here 1 May rather than 20 May. The lone calendar above keeps the
  // day instead.
  NextMonth(calendar().GetCalendarWidget());
  EXPECT_EQ(calendar().GetValue(), CDateTime(2027, 5, 1));
  EXPECT_EQ(View(), "May Day\n\n");
}

TEST_F(DatePageTest, AMoveInTheNotesDialogMovesTheCalendar) {
  Doc().SetReportDate(12, 30, 2026);
  Open();
  int steps = 0;
  // Three moves forward from 30 December 2026 reach 31 December, 1 January and 2 January 2027.
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CNoteDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    for (; steps < 3; ++steps) dialog->SendCommand(ID_NOTES_NEXT_DAY);
    dialog->OnOK();
  });
  ClickDay(calendar().GetCalendarWidget(), 30);
  // The double click opens the notes dialog modally, and the handler runs inside it.
  QTest::mouseDClick(GridOf(calendar().GetCalendarWidget()), Qt::LeftButton, {},
                     DayCell(calendar().GetCalendarWidget(), 30).center());
  // steps == 3 shows that the handler really ran.
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(calendar().GetValue(), CDateTime(2027, 1, 2));
  EXPECT_EQ(Doc().GetNoteStore()->GetDate().GetDate(), CDateTime(2027, 1, 2));
}

TEST_F(DatePageTest, LeavingMakesTheDayChosenTheReportDate) {
  Open();
  calendar().SetYear(2027);
  calendar().SetMonth(7);
  calendar().SetDay(14);
  sheet->SetActivePage(0);
  // The report date takes the chosen day at 12:00.
  EXPECT_EQ(Doc().GetReportDate(), CDateTime(2027, 7, 14, 12, 0, 0));
  const QString report = sheet->GetReportPage().GetView()->toPlainText();
  // 14 July 2027 is a Wednesday, and the report shows it that way.
  EXPECT_TRUE(report.contains("14 July 2027   Wednesday")) << report.toStdString();
}

TEST_F(DatePageTest, TodayGoesBackToTodaysNotes) {
  CDateTime::FixCurrentTime(CDateTime(2026, 12, 11, 9, 30, 0));
  Write(CDateTime(2026, 12, 11), "Today's note", "");
  Doc().SetReportDate(1, 5, 2027);
  Open();
  // Goes back from 5 January 2027 to the fixed today, 11 December 2026.
  page().SendCommand(IDC_TODAY);
  EXPECT_EQ(calendar().GetValue(), CDateTime(2026, 12, 11));
  EXPECT_EQ(View(), "Today's note\n\n");
}

TEST_F(DatePageTest, TheQuotationsFlagStartsOffAtEveryStart) {
  Open();
  page().SendCommand(ID_SHOW_QUOTATIONS);
  EXPECT_TRUE(page().GetShowQuotations());
  // Deleting through the QPointer nulls it, so the new sheet is tracked, and the destructor
  // deletes that one.
  delete sheet.data();
  sheet = new CScdSheet;
  sheet->SetDocument(&Doc());
  Open();
  EXPECT_FALSE(page().GetShowQuotations());
  EXPECT_FALSE(page().GetNotesView()->GetQuoteCheck());
}

TEST_F(DatePageTest, DaysWithNotesAreBoldAndFollowEdits) {
  Write(CDateTime(2027, 8, 3), "Dated", "");
  Write(CDateTime(2027, 8, 17), "", "Annual");
  Write(CDateTime(2027, 8, 25), "", "", 1);
  // Another year's notes, to be read aside.
  Write(CDateTime(2028, 8, 9), "Next year", "");
  // Saved so that 2028's note is in its year file, which is where the marks for 2028 are read
  // from.
  ASSERT_TRUE(Doc().GetNoteStore()->SaveChanges());
  Doc().SetReportDate(8, 1, 2027);
  Open();
  for (int day : {3, 17, 25}) EXPECT_TRUE(Bold(2027, 8, day)) << day;
  // 9 August 2027 stays plain: the note for the 9th is in 2028.
  EXPECT_FALSE(Bold(2027, 8, 4));
  EXPECT_FALSE(Bold(2027, 8, 9));

  // An edit in the dialog shows at once.
  OnNextModal([](QWidget* w) {
    auto* dialog = qobject_cast<CNoteDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->SetDlgItemText(IDC_DATED_NOTES, "New note");
    dialog->OnOK();
  });
  // Picks 4 August first, so the edit goes to that unmarked day.
  ClickDay(calendar().GetCalendarWidget(), 4);
  page().OnEditNotes();
  EXPECT_TRUE(Bold(2027, 8, 4));

  // The marks of another year come from its file; the store stays put.
  CNoteStore& notes = *Doc().GetNoteStore();
  const CDateTime before = notes.GetDate();
  // 9 August 2028 with its dated note, 17 and 25 with the annual note and flag.
  EXPECT_EQ(notes.GetMarkedDays(2028, 8), (1u << 8) | (1u << 16) | (1u << 24));
  // Reading another year's marks must not move the store's date.
  EXPECT_EQ(notes.GetDate(), before);
}

// A screen reader reads the day cells as full dates, the days of the months
// before and after included, and the day names as column headers; the month
// arrows are named.
TEST_F(CalendarTest, DayCellsReadAsFullDates) {
  Set(2005, 3, 5);  // March 2005 starts on a Tuesday
  auto* view = calendar.GetCalendarWidget()->findChild<QAbstractItemView*>();
  ASSERT_NE(view, nullptr);
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(table, nullptr);
  QStringList cells;
  for (int i = 0; i < table->childCount(); ++i) cells << table->child(i)->text(QAccessible::Name);
  // Seven rows of seven: one header row of day names and six rows of weeks.
  ASSERT_EQ(cells.size(), 7 * 7);
  for (const char* day : {"Saturday, 5 March 2005", "Monday, 28 February 2005",
                          "Thursday, 31 March 2005", "Friday, 1 April 2005"})
    EXPECT_TRUE(cells.contains(day)) << day;
  EXPECT_EQ(table->child(0)->role(), QAccessible::ColumnHeader);
  const int fifth = static_cast<int>(cells.indexOf("Saturday, 5 March 2005"));
  EXPECT_TRUE(table->child(fifth)->state().selected);
  // Mapping the child back gives its index, so child and index agree in both directions.
  EXPECT_EQ(table->indexOfChild(table->child(fifth)), fifth);
  for (const char* arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"})
    EXPECT_FALSE(calendar.findChild<QWidget*>(arrow)->accessibleName().isEmpty()) << arrow;
}
