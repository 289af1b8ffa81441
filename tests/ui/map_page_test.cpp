// The Places page: Home at the start with its zone's time, moves of the map
// dropping the selection, the approximate local time, the current location
// handed to the report, naming a position through the dialog, and the
// night shade following the clock.
#include "orrery/report/report_doc.h"
#include "orrery/res/ui_ids.h"
#include "orrery/sky/location_store.h"
#include "orrery/sky/time_zones.h"
#include "orrery/ui/location_dlg.h"
#include "orrery/ui/map_page.h"
#include "orrery/ui/menu_edit.h"
#include "orrery/ui/scd_sheet.h"
#include "orrery/ui/world_map_ctrl.h"
#include "platform/ui/ddx.h"
#include "platform/ui/list_controls.h"
#include "tests/ui/orrery_fixture.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

namespace {

// A 12-hour clock with AM/PM, two blanks, then the abbreviated weekday.
const char kTimeFormat[] = "%I:%M %p  %a";

// The clock is fixed by the fixture, so the expected text is stable within a test.
std::string ClockPlusHours(int hours) {
  return (CDateTime::GetCurrentTime() + CDateTimeSpan(0, hours, 0, 0)).Format(kTimeFormat);
}

class MapPageTest : public OrreryTest {
protected:
  enum { kReportTab = 0, kPlacesTab = 2 };

  // A fixed moment makes every local time field predictable.
  MapPageTest() { CDateTime::FixCurrentTime(CDateTime(2024, 1, 15, 10, 30, 0)); }
  // The sheet holds a pointer to the document, so it is deleted first. QPointer's data() is null
  // if Qt already deleted the window, and deleting null does nothing.
  ~MapPageTest() override {
    delete sheet.data();
    doc.reset();
    // A default CDateTime is passed so later tests do not inherit the fixed moment.
    CDateTime::FixCurrentTime(CDateTime());
  }
  // The window on the Places tab, with the places stored so far.
  void Open() {
    // The document and sheet both get the fixture's store, declared first so it outlives them.
    doc = std::make_unique<CReportDoc>(&places);
    sheet = new CScdSheet;
    sheet->SetPlaces(&places);
    sheet->SetDocument(doc.get());
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Open leaves the Places tab active, which the page's tests need before touching its controls.
    ASSERT_TRUE(sheet->SetActivePage(kPlacesTab));
  }
  CMapPage& page() { return sheet->GetMapPage(); }
  CComboBox& names() { return *page().GetNameList(); }
  std::string Field(int id) { return page().GetDlgItemText(id).toStdString(); }
  // As the user picks a name.
  void Choose(int item) {
    // The item is made current before activated is emitted, as a user's pick does.
    names().SetCurSel(item);
    emit names().activated(item);
  }
  // As the map moves its marker while the user drags.
  void Drag(float latitude, float longitude) {
    // The page's values are read from the fields first. UpdateData(false) then writes them back,
    // with the new map position, into the fields.
    page().UpdateData(true);
    page().GetMap()->SetPosition(latitude, longitude);
    page().UpdateData(false);
  }
  void Leave() { ASSERT_TRUE(sheet->SetActivePage(kReportTab)); }

  CLocationStore places;
  std::unique_ptr<CReportDoc> doc;
  QPointer<CScdSheet> sheet;
};

}  // namespace

TEST_F(MapPageTest, StartsOnHomeWithItsZonesTime) {
  places.SetLocation(0, Place("Tokyo", 35.68f, 139.69f, kTokyoKey, kTokyo));
  places.SetLocation(1, Place("Quay", 10.0f, 20.0f));
  Open();
  // The list holds Home plus four numbered locations.
  EXPECT_EQ(names().GetCount(), 5);
  EXPECT_EQ(names().GetCurSel(), 0);
  EXPECT_EQ(names().currentText(), "Tokyo");
  EXPECT_EQ(names().GetLBText(1), "Quay");
  EXPECT_EQ(Field(IDC_LATITUDE), "35.68");
  EXPECT_EQ(Field(IDC_LONGITUDE), "139.69");
  float latitude = 0, longitude = 0;
  page().GetMap()->GetPosition(latitude, longitude);
  EXPECT_EQ(latitude, 35.68f);
  EXPECT_EQ(longitude, 139.69f);
  // Picking Home carries its zone key onto the page.
  EXPECT_STREQ(page().GetZoneKey(), kTokyoKey);
  // Tokyo's own clock, nine hours ahead of UTC all year.
  EXPECT_EQ(Field(IDC_LOCAL_TIME),
            (CDateTime::GetCurrentUtcTime() + CDateTimeSpan(0, 9, 0, 0)).Format(kTimeFormat));

  // A place without a zone shows the estimate from its longitude.
  Choose(1);
  EXPECT_EQ(Field(IDC_LATITUDE), "10");
  EXPECT_EQ(page().GetZoneKey()[0], '\0');
  EXPECT_EQ(Field(IDC_LOCAL_TIME), ClockPlusHours(1 - 9));

  // The map fills the page's left part, from (3, 7) to (208, 122) in dialog units.
  const QSize base = DialogBaseUnits(page().font());
  EXPECT_EQ(page().GetMap()->parentWidget(), &page());
  EXPECT_EQ(page().GetMap()->geometry(),
            QRect(QPoint((3 * base.width() + 2) / 4, (7 * base.height() + 4) / 8),
                  QPoint((208 * base.width() + 2) / 4 - 1, (122 * base.height() + 4) / 8 - 1)));
}

TEST_F(MapPageTest, TheZonesTimeStaysAfterAVisitToAnotherPageAndASaveOfHome) {
  places.SetLocation(0, Place("Tokyo", 35.68f, 139.69f, kTokyoKey, kTokyo));
  Open();
  const std::string tokyo =
      (CDateTime::GetCurrentUtcTime() + CDateTimeSpan(0, 9, 0, 0)).Format(kTimeFormat);
  ASSERT_EQ(Field(IDC_LOCAL_TIME), tokyo);
  // A visit to another page and back must not reset the selection or the zone's time.
  ASSERT_TRUE(sheet->SetActivePage(1));  // Dates
  ASSERT_TRUE(sheet->SetActivePage(kPlacesTab));
  EXPECT_EQ(names().GetCurSel(), 0);
  EXPECT_EQ(Field(IDC_LOCAL_TIME), tokyo);

  // Home saved again, on London's zone, through the dialog.
  int listed = -1;
  // The nested handler answers the replace question, which appears during the dialog's own Save.
  OnNextModal([&](QWidget* w) {
    auto* dialog = dynamic_cast<CLocationDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->SetDlgItemText(IDC_LOCATION_NAME, "Greenwich");
    dialog->GetZoneBox()->SetCurSel(dialog->GetZoneBox()->FindStringExact(-1, kLondon));
    OnNextModal([](QWidget* ask) {  // "Replace the stored place 'Tokyo'?"
      qobject_cast<QMessageBox*>(ask)->button(QMessageBox::Yes)->click();
    });
    dialog->SendCommand(IDC_LOCATION_SAVE);
    // The page's list shows the new name while the dialog is still open.
    listed = names().FindStringExact(-1, "Greenwich");
    dialog->SendCommand(IDC_LOCATION_CLOSE);
  });
  // Returns only after the handler has closed the dialog.
  page().SendCommand(IDC_NEW_PLACE);
  EXPECT_EQ(listed, 0);
  EXPECT_EQ(names().currentText(), "Greenwich");
  EXPECT_STREQ(page().GetZoneKey(), kLondonKey);
  // At the fixed moment, London's zone is expected to read exactly UTC.
  EXPECT_EQ(Field(IDC_LOCAL_TIME), CDateTime::GetCurrentUtcTime().Format(kTimeFormat));
}

TEST_F(MapPageTest, MovingTheMarkerDropsThePlaceAndMovesTheTimeByWholeHours) {
  // Home is trunc(100/15) = 6 whole hours.
  places.SetLocation(0, Place("Home", 40.0f, 100.0f, kTokyoKey, kTokyo));  // hour 6
  Open();
  // Each case's hours are trunc(lon/15) - 6. For -74 that is -4 - 6 = -10; 14.9 and -14.9 both
  // give 0 - 6 = -6; -15 gives -1 - 6 = -7; 180 gives 12 - 6 = 6.
  const struct {
    float longitude;
    int hours;
  } cases[] = {
      {-74.0f, -10}, {14.9f, -6}, {-14.9f, -6}, {15.0f, -5}, {-15.0f, -7}, {104.0f, 0}, {180.0f, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longitude);
    Drag(-33.9f, c.longitude);
    // A moved marker drops the selected name and its zone.
    EXPECT_EQ(names().GetCurSel(), -1);
    EXPECT_EQ(page().GetZoneKey()[0], '\0');
    EXPECT_EQ(page().GetZoneName()[0], '\0');
    EXPECT_EQ(Field(IDC_LATITUDE), "-33.9");
    EXPECT_EQ(Field(IDC_LOCAL_TIME), ClockPlusHours(c.hours));
  }
}

TEST_F(MapPageTest, TheFieldsFollowADragAndADoubleClickNamesThePosition) {
  places.SetLocation(0, Place("Home", 40.0f, 100.0f, kTokyoKey, kTokyo));
  Open();
  CWorldMapCtrl* map = page().GetMap();
  // The drag starts at the map's centre. Each step is taken relative to that centre.
  const QPoint start = map->ClientRect().center();
  float latitude = 0, longitude = 0;
  QTest::mousePress(map, Qt::LeftButton, {}, start);
  // After every move the fields must already show the map's position, formatted as FloatText
  // formats it.
  for (const QPoint step : {QPoint(0, 0), QPoint(15, 5), QPoint(-60, 30)}) {
    QTest::mouseMove(map, start + step);
    map->GetPosition(latitude, longitude);
    EXPECT_EQ(Field(IDC_LATITUDE), FloatText(latitude).toStdString());
    EXPECT_EQ(Field(IDC_LONGITUDE), FloatText(longitude).toStdString());
    EXPECT_EQ(names().GetCurSel(), -1);
    EXPECT_EQ(page().GetZoneKey()[0], '\0');
  }
  QTest::mouseRelease(map, Qt::LeftButton, {}, start + QPoint(-60, 30));
  // The drag really moved the marker away from Home's longitude.
  EXPECT_NE(longitude, 100.0f);

  QString shown;
  OnNextModal([&](QWidget* w) {
    auto* dialog = dynamic_cast<CLocationDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    shown = dialog->GetDlgItemText(IDC_LOCATION_LONGITUDE);
    dialog->SendCommand(IDC_LOCATION_CLOSE);
  });
  // The double click opens the dialog on the dragged position.
  QTest::mouseDClick(map, Qt::LeftButton, {}, start + QPoint(-60, 30));
  map->GetPosition(latitude, longitude);
  EXPECT_EQ(shown, FloatText(longitude));
}

TEST_F(MapPageTest, LeavingWithoutANameGivesTheReportAnUnnamedPlaceOnTheWholeHourZone) {
  places.SetLocation(0, Place("Home", 40.0f, 100.0f, kTokyoKey, kTokyo));
  Open();
  Drag(-33.9f, -74.0f);
  Leave();
  // With no name chosen, the report gets an unnamed place with no zone key.
  LocationRecord current = doc->GetCurrentLocation();
  EXPECT_STREQ(current.name, "");
  EXPECT_EQ(current.latitude, -33.9f);
  EXPECT_EQ(current.longitude, -74.0f);
  EXPECT_STREQ(current.zoneKey, "");
  // The Report page appended the place's section on the whole-hour zone.
  const QString report = sheet->GetReportPage().GetView()->toPlainText();
  // trunc(-74/15) = -4, so the report's section names GMT-4.
  EXPECT_TRUE(report.contains("TimeZone: GMT-4")) << report.toStdString();
}

TEST_F(MapPageTest, ComingBackWhileTheReportIsOnHomeSelectsHome) {
  places.SetLocation(0, Place("Home", 40.0f, 100.0f));
  places.SetLocation(3, Place("Oslo", 59.9f, 10.7f));
  Open();
  // Leaving hands Oslo to the report. Coming back keeps Oslo because the report is still on it.
  Choose(3);
  Leave();
  EXPECT_STREQ(doc->GetCurrentLocation().name, "Oslo");
  ASSERT_TRUE(sheet->SetActivePage(kPlacesTab));
  EXPECT_EQ(names().currentText(), "Oslo");  // the report is on Oslo: as it was

  Leave();
  // Once the report is reset, coming back selects Home again.
  doc->ResetToToday();  // the Report page's Clear
  ASSERT_TRUE(sheet->SetActivePage(kPlacesTab));
  EXPECT_EQ(names().GetCurSel(), 0);
  EXPECT_EQ(Field(IDC_LATITUDE), "40");
  EXPECT_EQ(Field(IDC_LONGITUDE), "100");
  // Home is the reference for the estimate, so the shift is 0 hours.
  EXPECT_EQ(Field(IDC_LOCAL_TIME), ClockPlusHours(0));
}

TEST_F(MapPageTest, APlaceWithMoreThanSixDigitsKeepsItsZone) {
  places.SetLocation(0, Place("Home", 40.0f, 100.0f));
  places.SetLocation(2, Place("London", 51.50735f, -0.12776f, kLondonKey, kLondon));
  Open();
  Choose(2);
  // The field shows six significant digits while the stored value keeps more.
  EXPECT_EQ(Field(IDC_LATITUDE), "51.5074");
  // Through the dialog and back, unchanged.
  OnNextModal([](QWidget* w) {
    auto* dialog = dynamic_cast<CLocationDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->SendCommand(IDC_LOCATION_CLOSE);
  });
  page().SendCommand(IDC_NEW_PLACE);
  EXPECT_EQ(names().currentText(), "London");
  Leave();
  const LocationRecord current = doc->GetCurrentLocation();
  EXPECT_STREQ(current.name, "London");
  EXPECT_STREQ(current.zoneKey, kLondonKey);
  EXPECT_EQ(current.latitude, 51.50735f);
  EXPECT_EQ(current.longitude, -0.12776f);
  ASSERT_TRUE(sheet->SetActivePage(kPlacesTab));
  EXPECT_EQ(names().currentText(), "London");
}

TEST_F(MapPageTest, EveryWayOfNamingOpensTheDialogOnThePositionShown) {
  places.SetLocation(0, Place("Home", 40.0f, 100.0f));
  Open();
  const struct {
    unsigned command;  // the New button, the map's menu, a double click on the map
    int slotItem;
    const char* name;
  } cases[] = {{IDC_NEW_PLACE, 0, "Quay"}, {ID_SAVE_LOCATION, 1, "Pier"}, {IDC_MAP, 3, "Dock"}};
  // Each case drags first, so the dialog must open on the dragged position, not on Home.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drag(-33.9f, -74.0f);
    std::string shownLatitude;
    OnNextModal([&](QWidget* w) {
      auto* dialog = dynamic_cast<CLocationDlg*>(w);
      ASSERT_NE(dialog, nullptr);
      shownLatitude = dialog->GetDlgItemText(IDC_LOCATION_LATITUDE).toStdString();
      dialog->GetSlotBox()->SetCurSel(c.slotItem);
      dialog->SetDlgItemText(IDC_LOCATION_NAME, c.name);
      dialog->GetZoneBox()->SetCurSel(dialog->GetZoneBox()->FindStringExact(-1, kLondon));
      dialog->SendCommand(IDC_LOCATION_SAVE);
      dialog->SendCommand(IDC_LOCATION_CLOSE);
    });
    if (c.command == IDC_NEW_PLACE)
      qobject_cast<QPushButton*>(page().GetDlgItem(IDC_NEW_PLACE))->click();
    else
      page().SendCommand(c.command);  // as the map hands them on
    EXPECT_EQ(shownLatitude, "-33.9");
    // Slot item i saves into location i + 1. After the save, the page selects the new name and
    // takes on its zone.
    EXPECT_STREQ(places.GetLocation(c.slotItem + 1)->name, c.name);
    EXPECT_STREQ(places.GetLocation(c.slotItem + 1)->zoneKey, kLondonKey);
    EXPECT_EQ(names().currentText(), c.name);
    EXPECT_STREQ(page().GetZoneKey(), kLondonKey);
    EXPECT_EQ(Field(IDC_LATITUDE), "-33.9");
  }
}

TEST_F(MapPageTest, TheNightShadeFollowsTheClockWhileThePageIsShown) {
  Open();
  // The picture taken at opening is what the timer tick must change.
  const QImage atOpening = page().GetMap()->GetPicture();
  CDateTime::FixCurrentTime(CDateTime(2024, 1, 15, 16, 30, 0));
  // OnTimer is called directly instead of waiting out the real interval.
  page().OnTimer(CMapPage::kShadeTimer);  // five minutes on
  const QImage later = page().GetMap()->GetPicture();
  EXPECT_NE(later, atOpening);
  Leave();
  // KillTimer returns false when no timer runs, which shows leaving the page stopped it.
  EXPECT_FALSE(page().KillTimer(CMapPage::kShadeTimer));  // no timer while another page is shown
  CDateTime::FixCurrentTime(CDateTime(2024, 1, 15, 22, 30, 0));
  ASSERT_TRUE(sheet->SetActivePage(kPlacesTab));
  // Coming back redraws the shade for the new time and starts the timer again.
  EXPECT_NE(page().GetMap()->GetPicture(), later);
  EXPECT_TRUE(page().KillTimer(CMapPage::kShadeTimer));
}

// The map from the keyboard: Tab reaches it before the page's fields, the
// arrows move the marker as a drag does (Shift: ten degrees; longitude wraps,
// latitude stops at the poles), Enter opens the naming dialog, and its
// description tells the marker's position and the places.
TEST_F(MapPageTest, TheMapTakesTheKeyboard) {
  places.SetLocation(0, Place("Home", 40.0f, 100.0f));
  Open();
  CWorldMapCtrl* map = page().GetMap();
  // Focus is waited for, since setFocus may not take effect at once.
  map->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return map->hasFocus(); }));
  QTest::keyClick(map, Qt::Key_Tab);
  QWidget* combo = page().GetDlgItem(IDC_PLACE_NAMES);
  // An editable combo box may pass focus to its child edit, so the child counts too.
  EXPECT_TRUE(combo->isAncestorOf(QApplication::focusWidget()) ||
              combo == QApplication::focusWidget());
  map->setFocus();

  // Plain arrows move 1 degree and Shift moves 10. Left from -180 wraps to 179, and Shift Up from
  // 89.5 stops at 90.
  const struct {
    float fromLatitude, fromLongitude;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *latitude, *longitude;
  } cases[] = {
      {40.0f, 100.0f, Qt::Key_Up, Qt::NoModifier, "41", "100"},
      {40.0f, 100.0f, Qt::Key_Right, Qt::ShiftModifier, "40", "110"},
      {40.0f, -180.0f, Qt::Key_Left, Qt::NoModifier, "40", "179"},
      {89.5f, 10.0f, Qt::Key_Up, Qt::ShiftModifier, "90", "10"},
      {-10.0f, 10.0f, Qt::Key_Down, Qt::NoModifier, "-11", "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Drag(c.fromLatitude, c.fromLongitude);
    QTest::keyClick(map, c.key, c.modifiers);
    EXPECT_EQ(Field(IDC_LATITUDE), c.latitude);
    EXPECT_EQ(Field(IDC_LONGITUDE), c.longitude);
  }
  // The last case left the marker at -11, 10. The description uses two decimals.
  EXPECT_TRUE(map->accessibleDescription().startsWith("Marker at latitude -11.00, longitude 10.00"))
      << map->accessibleDescription().toStdString();
  EXPECT_TRUE(map->accessibleDescription().contains("Home (latitude 40.00, longitude 100.00)"))
      << map->accessibleDescription().toStdString();

  bool opened = false;
  OnNextModal([&](QWidget* w) {
    opened = dynamic_cast<CLocationDlg*>(w) != nullptr;
    static_cast<CDialog*>(w)->SendCommand(IDC_LOCATION_CLOSE);
  });
  // Return on the map opens the naming dialog, which the handler closes.
  QTest::keyClick(map, Qt::Key_Return);
  EXPECT_TRUE(opened);
}
