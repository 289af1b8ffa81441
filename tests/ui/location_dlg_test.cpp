// The Set Location of Interest dialog: the place it opens on, the proposed
// names, the checks of latitude and longitude, Save into a slot, closing,
// long names, the sorted zone list and context help.
#include "orrery/res/ui_ids.h"
#include "orrery/sky/location_store.h"
#include "orrery/sky/time_zones.h"
#include "orrery/ui/location_dlg.h"
#include "platform/ui/list_controls.h"
#include "tests/ui/orrery_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

class LocationDlgTest : public OrreryTest {
protected:
  // Prepare runs before Create, the order every test here uses. The dialog gets pointers to the
  // fixture's own store and record. Because the dialog is declared last, it is destroyed before
  // both of them.
  void Open(const LocationRecord& working) {
    // The test's record is copied into the fixture member, so tests read `record` after closing to
    // see what the dialog handed back.
    record = working;
    dialog.Prepare(&places, &record);
    ASSERT_TRUE(dialog.Create());
  }
  QString Text(int id) { return dialog.GetDlgItemText(id); }
  // qobject_cast returns null when the control is not a QLineEdit, so callers that dereference it
  // assume the id names an edit field.
  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
  // As the user picks an item of a drop-down list.
  static void Choose(CComboBox* box, int item) {
    // The item is made current before the signal is emitted, so whatever reacts to activated finds
    // that item already selected.
    box->SetCurSel(item);
    emit box->activated(item);
  }
  // Unlike Choose, this sends no activated signal. Save reads whatever zone is current at that
  // moment.
  void ChooseZone(const char* display) {
    // A start of -1 searches the whole list for the exact display text.
    const int item = dialog.GetZoneBox()->FindStringExact(-1, display);
    // A fatal assertion inside a helper only leaves the helper. The test goes on, with no zone
    // chosen.
    ASSERT_GE(item, 0) << display;
    dialog.GetZoneBox()->SetCurSel(item);
  }

  // The members are destroyed in reverse order: dialog first, then record, then places.
  CLocationStore places;
  LocationRecord record;
  CLocationDlg dialog;
};

// Collects the display texts in list order, so a whole list can be compared in one expectation.
QStringList Items(const CComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->GetCount(); ++i) items << box->GetLBText(i);
  return items;
}

}  // namespace

TEST_F(LocationDlgTest, ListsTheLocationsSlotsAndZonesSortedWithTheirIndex) {
  // Slot 0 is Home. Slots 1 to 4 are the numbered locations, and the ones left empty show as
  // LocationN in the slot list.
  places.SetLocation(0, Place("Lisbon", 38.7f, -9.1f));
  places.SetLocation(3, Place("Oslo", 59.9f, 10.7f));
  Open(Place("", 0, 0));
  // Item 0 is New, items 1 to 4 are locations 1 to 4 by number, and Home, which is location 0,
  // comes last.
  EXPECT_EQ(Items(dialog.GetLocationBox()), QStringList({"New", "1", "2", "3", "4", "Home"}));
  // Slot item i stands for location i + 1, so item 2 reads "3 Oslo". The Home slot is the last
  // item.
  EXPECT_EQ(Items(dialog.GetSlotBox()),
            QStringList({"1              Location1", "2              Location2",
                         "3              Oslo", "4              Location4", "Home     Lisbon"}));
  EXPECT_EQ(dialog.GetSlotBox()->GetDroppedWidth(), dialog.GetSlotBox()->width() * 3);

  CComboBox* zones = dialog.GetZoneBox();
  // At least that wide; wider when the longest zone name needs it.
  EXPECT_GE(zones->GetDroppedWidth(), static_cast<int>(zones->width() * 1.75));
  // The registry zones are counted by enumerating until EnumTimeZone fails. That count must match
  // the number of items in the list.
  HKEY root = OpenTimeZoneRoot();
  ASSERT_NE(root, nullptr);
  int count = 0;
  for (LocationRecord zone; EnumTimeZone(root, count, zone);) ++count;
  ASSERT_GT(count, 100);
  ASSERT_EQ(zones->GetCount(), count);
  bool reordered = false;
  // Each item's data is its enumeration index. Enumerating at that index must give a zone whose
  // name equals the item's text, so text and data cannot drift apart.
  for (int i = 0; i < count; ++i) {
    LocationRecord zone;
    ASSERT_TRUE(EnumTimeZone(root, zones->GetItemData(i), zone));
    EXPECT_EQ(zones->GetLBText(i).toStdString(), zone.zoneName) << i;
    // The flag becomes true if at least one item sits at an index other than its key's, which
    // proves the sort moved something.
    reordered |= zones->GetItemData(i) != i;
    // Neighbouring texts must be in ascending order, ignoring case.
    if (i > 0) {
      EXPECT_LE(QString::compare(zones->GetLBText(i - 1), zones->GetLBText(i), Qt::CaseInsensitive),
                0);
    }
  }
  RegCloseKey(root);
  EXPECT_TRUE(reordered);  // the display texts sort otherwise than the keys

  // The index each item carries names the zone Save stores.
  ChooseZone(kTokyo);
  // The handler is registered before the command, because the Save call only returns once the
  // modal question is closed. Yes is needed here because Home already holds Lisbon.
  OnNextModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
  dialog.SendCommand(IDC_LOCATION_SAVE);
  EXPECT_STREQ(places.GetHome().zoneKey, kTokyoKey);
  EXPECT_STREQ(places.GetHome().zoneName, kTokyo);
}

TEST_F(LocationDlgTest, ARecordNamedLikeAStoredPlaceShowsThatPlaceExactly) {
  // More digits than the fields show.
  places.SetLocation(2, Place("London", 51.50735f, -0.12776f, kLondonKey, kLondon));
  // The coordinates given differ from the stored ones. A matching name alone selects the stored
  // place.
  Open(Place("London", 1.0f, 2.0f));
  EXPECT_EQ(dialog.GetLocationBox()->GetCurSel(), 2);
  EXPECT_EQ(Text(IDC_LOCATION_NAME), "London");
  // The fields show six significant digits, so 51.50735 appears as 51.5074, while -0.12776 fits as
  // it is.
  EXPECT_EQ(Text(IDC_LOCATION_LATITUDE), "51.5074");
  EXPECT_EQ(Text(IDC_LOCATION_LONGITUDE), "-0.12776");
  EXPECT_EQ(dialog.GetZoneBox()->currentText(), kLondon);
  // Slot item 1 is location 2. The slot list is disabled because a stored place saves into its own
  // slot.
  EXPECT_EQ(dialog.GetSlotBox()->GetCurSel(), 1);
  EXPECT_FALSE(dialog.GetSlotBox()->isEnabled());

  // Left as shown, the place goes back as it is stored, not as shown.
  dialog.SendCommand(IDC_LOCATION_CLOSE);
  // Closing without edits gives back the stored floats, not the rounded 51.5074 shown in the
  // field.
  EXPECT_EQ(record.latitude, 51.50735f);
  EXPECT_EQ(record.longitude, -0.12776f);
  EXPECT_STREQ(record.zoneKey, kLondonKey);
}

TEST_F(LocationDlgTest, AnUnknownNameIsNewWithTheProposedNameSelected) {
  places.SetLocation(2, Place("Oslo", 59.9f, 10.7f));
  Open(Place("Harbour", 12.5f, -3.0f));
  // The dialog is shown and exposed so that focus and text selection have real meaning.
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.GetLocationBox()->GetCurSel(), CLocationDlg::kNewItem);
  EXPECT_EQ(Text(IDC_LOCATION_LATITUDE), "12.5");
  EXPECT_EQ(Text(IDC_LOCATION_LONGITUDE), "-3");
  EXPECT_EQ(dialog.GetSlotBox()->GetCurSel(), CLocationDlg::kHomeSlotItem);
  EXPECT_TRUE(dialog.GetSlotBox()->isEnabled());
  // Place was given no zone here, so no zone item is selected.
  EXPECT_EQ(dialog.GetZoneBox()->GetCurSel(), -1);
  QLineEdit* name = Edit(IDC_LOCATION_NAME);
  // The proposed name follows the chosen slot: "New Home" for Home.
  EXPECT_EQ(name->text(), "New Home");
  EXPECT_EQ(name->selectedText(), "New Home");
  EXPECT_EQ(dialog.focusWidget(), name);

  // Two steps up the slot list with the keyboard: item 2.
  QTest::keyClick(dialog.GetSlotBox(), Qt::Key_Up);
  QTest::keyClick(dialog.GetSlotBox(), Qt::Key_Up);
  EXPECT_EQ(dialog.GetSlotBox()->GetCurSel(), 2);
  EXPECT_EQ(name->text(), "New Location 3");
  EXPECT_EQ(name->selectedText(), "New Location 3");
  EXPECT_EQ(dialog.focusWidget(), name);

  // Another location shows the stored one; "New" brings the record back.
  Choose(dialog.GetLocationBox(), 2);
  EXPECT_EQ(name->text(), "Oslo");
  EXPECT_EQ(Text(IDC_LOCATION_LATITUDE), "59.9");
  EXPECT_EQ(dialog.GetSlotBox()->GetCurSel(), 1);
  EXPECT_FALSE(dialog.GetSlotBox()->isEnabled());
  // Picking New again restores the record's own values, the proposed name and an enabled slot
  // list.
  Choose(dialog.GetLocationBox(), CLocationDlg::kNewItem);
  EXPECT_EQ(Text(IDC_LOCATION_LATITUDE), "12.5");
  EXPECT_EQ(name->text(), "New Home");
  EXPECT_TRUE(dialog.GetSlotBox()->isEnabled());
  dialog.hide();
}

TEST_F(LocationDlgTest, LatitudeAndLongitudeAreCheckedWhenSaving) {
  // When message is null the pair is accepted. Otherwise field is the control that must hold focus
  // after the refusal.
  const struct {
    const char* latitude;
    const char* longitude;
    const char* message;  // null: accepted
    int field;
    float savedLatitude, savedLongitude;
  } cases[] = {
      {"91", "0", "Please enter a number between -90 and 90.", IDC_LOCATION_LATITUDE, 0, 0},
      {"-90.5", "0", "Please enter a number between -90 and 90.", IDC_LOCATION_LATITUDE, 0, 0},
      {"0", "-180.5", "Please enter a number between -180 and 180.", IDC_LOCATION_LONGITUDE, 0, 0},
      {"abc", "0", "Please enter a number.", IDC_LOCATION_LATITUDE, 0, 0},
      {"0", "", "Please enter a number.", IDC_LOCATION_LONGITUDE, 0, 0},
      {"90", "-180", nullptr, 0, 90.0f, -180.0f},
      {" 12abc", "180", nullptr, 0, 12.0f, 180.0f},
  };
  // Each case gets its own record and dialog, so a refusal cannot carry over into the next case.
  // The dialog is declared after working and is destroyed first.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
    LocationRecord working = Place("Harbour", 5.0f, 5.0f);
    CLocationDlg d;
    d.Prepare(&places, &working);
    ASSERT_TRUE(d.Create());
    d.show();
    d.SetDlgItemText(IDC_LOCATION_LATITUDE, c.latitude);
    d.SetDlgItemText(IDC_LOCATION_LONGITUDE, c.longitude);
    // The bounds are inclusive, so 90 and -180 pass. " 12abc" is read as 12: the leading blank is
    // skipped and the trailing letters are ignored.
    if (c.message) {
      // Save does not get past the message.
      QString shown;
      // The message text is captured and OK is pressed, which lets the Save call return.
      OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
      });
      d.SendCommand(IDC_LOCATION_SAVE);
      EXPECT_EQ(shown, c.message);
      // After a refusal the dialog stays open with focus on the offending field.
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.focusWidget(), d.GetDlgItem(c.field));
      // Close leaves without a word, handing back nothing of the refused values.
      d.SendCommand(IDC_LOCATION_CLOSE);
      EXPECT_FALSE(d.isVisible());
      EXPECT_EQ(working.latitude, 5.0f);
      EXPECT_EQ(working.longitude, 5.0f);
      EXPECT_FALSE(places.IsModified());
    } else {
      // An accepted pair is handed back through Close, so the parsed values reach the record
      // without anything being stored.
      d.SendCommand(IDC_LOCATION_CLOSE);
      EXPECT_FALSE(d.isVisible());
      EXPECT_EQ(working.latitude, c.savedLatitude);
      EXPECT_EQ(working.longitude, c.savedLongitude);
    }
  }
}

TEST_F(LocationDlgTest, SaveWritesTheChosenSlotAndTheDialogStaysOpen) {
  places.SetLocation(3, Place("Oslo", 59.9f, 10.7f));
  Open(Place("Harbour", 12.5f, -3.0f));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // "New" with the Home slot: Enter in the name field saves over Home.
  QTest::keyClicks(Edit(IDC_LOCATION_NAME), "Lisbon");
  ChooseZone(kLondon);
  // Return in the name field saves. The Home slot is empty here, so no question is asked.
  QTest::keyClick(Edit(IDC_LOCATION_NAME), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  const LocationRecord& home = places.GetHome();
  EXPECT_STREQ(home.name, "Lisbon");
  EXPECT_EQ(home.latitude, 12.5f);
  EXPECT_EQ(home.longitude, -3.0f);
  EXPECT_STREQ(home.zoneKey, kLondonKey);
  EXPECT_STREQ(home.zoneName, kLondon);
  EXPECT_STREQ(record.name, "Lisbon");
  // It is saved at once, and the slot list shows it.
  EXPECT_FALSE(places.IsModified());
  EXPECT_STREQ(CLocationStore().GetHome().name, "Lisbon");
  // The slot list text for Home is refreshed and stays selected.
  EXPECT_EQ(dialog.GetSlotBox()->GetLBText(CLocationDlg::kHomeSlotItem), "Home     Lisbon");
  EXPECT_EQ(dialog.GetSlotBox()->GetCurSel(), CLocationDlg::kHomeSlotItem);

  // A stored place goes back into its own slot.
  Choose(dialog.GetLocationBox(), 3);
  dialog.SetDlgItemText(IDC_LOCATION_LATITUDE, "60.5");
  dialog.SendCommand(IDC_LOCATION_SAVE);
  EXPECT_STREQ(places.GetLocation(3)->name, "Oslo");
  EXPECT_EQ(places.GetLocation(3)->latitude, 60.5f);
  EXPECT_STREQ(places.GetHome().name, "Lisbon");
  dialog.hide();
}

TEST_F(LocationDlgTest, ReplacingANamedPlaceAsksOnceAndNoIsTheDefault) {
  places.SetLocation(0, Place("Berlin", 52.5f, 13.4f, kLondonKey, kLondon));
  places.SetLocation(2, Place("Oslo", 59.9f, 10.7f));
  // Storing first means the store's unsaved flag does not bear on the replace question.
  places.Save();
  Open(Place("Harbour", 12.5f, -3.0f));  // "New", over Home
  dialog.show();
  int saves = 0;
  // Counts finished saves: 0 after the refused one, 2 after the two Home saves, 3 after the Oslo
  // edit. The refused Bergen save leaves it at 3.
  dialog.onSaved = [&] { ++saves; };
  // Asks; Enter is No and keeps Berlin.
  QString text;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text();
    // Return presses the box's default button, which this test expects to be No.
    QTest::keyClick(box, Qt::Key_Return);
  });
  QTest::keyClick(Edit(IDC_LOCATION_NAME), Qt::Key_Return);
  EXPECT_EQ(text, "Replace the stored place 'Berlin'?");
  EXPECT_STREQ(places.GetHome().name, "Berlin");
  EXPECT_EQ(saves, 0);
  // Yes replaces it; a second Save into that slot does not ask again.
  OnNextModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
  dialog.SendCommand(IDC_LOCATION_SAVE);
  // The name saved is the one proposed for Home.
  EXPECT_STREQ(places.GetHome().name, "New Home");
  // The slot already holds this dialog's place, so no handler is registered and no question comes.
  dialog.SetDlgItemText(IDC_LOCATION_NAME, "Harbour");
  dialog.SendCommand(IDC_LOCATION_SAVE);
  EXPECT_STREQ(places.GetHome().name, "Harbour");
  EXPECT_EQ(saves, 2);
  // A stored place saved under its own name is an edit: no question. Under
  // another name it replaces the place, and asks.
  Choose(dialog.GetLocationBox(), 2);
  dialog.SetDlgItemText(IDC_LOCATION_LATITUDE, "60");
  dialog.SendCommand(IDC_LOCATION_SAVE);
  EXPECT_EQ(places.GetLocation(2)->latitude, 60.0f);
  text.clear();
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    text = box->text();
    box->button(QMessageBox::No)->click();
  });
  // A different name would replace Oslo, so the question comes. No leaves Oslo stored.
  dialog.SetDlgItemText(IDC_LOCATION_NAME, "Bergen");
  dialog.SendCommand(IDC_LOCATION_SAVE);
  EXPECT_EQ(text, "Replace the stored place 'Oslo'?");
  EXPECT_STREQ(places.GetLocation(2)->name, "Oslo");
  EXPECT_EQ(saves, 3);
  dialog.hide();
}

// Three ways of closing, each with a valid and an invalid pair: six runs in all.
TEST_F(LocationDlgTest, ClosingHandsTheShownValuesBackWithoutStoringAndIsNeverRefused) {
  enum Way { kEsc, kCloseButton, kCloseBox };
  for (bool valid : {true, false}) {
    for (Way way : {kEsc, kCloseButton, kCloseBox}) {
      SCOPED_TRACE(testing::Message() << way << (valid ? " valid" : " invalid"));
      CLocationStore store;
      LocationRecord working = Place("Harbour", 12.5f, -3.0f);
      CLocationDlg d;
      d.Prepare(&store, &working);
      ASSERT_TRUE(d.Create());
      d.show();
      d.SetDlgItemText(IDC_LOCATION_NAME, "Quay");
      // Invalid means 95 is out of range and abc is not a number.
      d.SetDlgItemText(IDC_LOCATION_LATITUDE, valid ? "12.5" : "95");
      d.SetDlgItemText(IDC_LOCATION_LONGITUDE, valid ? "-4.25" : "abc");
      const int zone = d.GetZoneBox()->FindStringExact(-1, kTokyo);
      d.GetZoneBox()->SetCurSel(zone);
      if (way == kEsc)
        QTest::keyClick(&d, Qt::Key_Escape);
      else if (way == kCloseButton)
        qobject_cast<QPushButton*>(d.GetDlgItem(IDC_LOCATION_CLOSE))->click();
      else
        d.close();
      // No range message: none is modal, and the dialog is gone.
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_FALSE(d.isVisible());
      // Every way of closing ends with IDCANCEL.
      EXPECT_EQ(d.result(), int(IDCANCEL));
      // With any invalid field, nothing of what is shown comes back: the name, longitude and zone
      // stay as they were. Latitude equals the old value in both cases.
      EXPECT_STREQ(working.name, valid ? "Quay" : "Harbour");
      EXPECT_EQ(working.latitude, 12.5f);
      EXPECT_EQ(working.longitude, valid ? -4.25f : -3.0f);
      EXPECT_STREQ(working.zoneKey, valid ? kTokyoKey : "");
      // Closing never writes to the store.
      EXPECT_FALSE(store.IsModified());
    }
  }
}

TEST_F(LocationDlgTest, AnEmptyNameWithAnEmptyHomeNameShowsHome) {
  places.SetLocation(0, Place("", 40.5f, 100.0f, kTokyoKey, kTokyo));
  Open(Place("", 7.0f, 8.0f));
  // An empty name matches the empty Home name, so Home is selected with its stored values.
  EXPECT_EQ(dialog.GetLocationBox()->GetCurSel(), CLocationDlg::kHomeItem);
  EXPECT_EQ(dialog.GetSlotBox()->GetCurSel(), CLocationDlg::kHomeSlotItem);
  EXPECT_FALSE(dialog.GetSlotBox()->isEnabled());
  EXPECT_EQ(Text(IDC_LOCATION_NAME), "");
  EXPECT_EQ(Text(IDC_LOCATION_LATITUDE), "40.5");
  EXPECT_EQ(dialog.GetZoneBox()->currentText(), kTokyo);
}

TEST_F(LocationDlgTest, ALongNameIsCutOnACharacterBoundary) {
  Open(Place("Harbour", 1.0f, 2.0f));
  // 30 bytes, then a two-byte letter that would end past the 31 a place holds.
  const std::string longName = std::string(30, 'a') + "\xC3\xA9nd";
  dialog.SetDlgItemText(IDC_LOCATION_NAME, QString::fromUtf8(longName.c_str()));
  dialog.SendCommand(IDC_LOCATION_SAVE);
  // The cut name reaches both the store and the record.
  EXPECT_EQ(std::string(places.GetHome().name), std::string(30, 'a'));
  EXPECT_EQ(std::string(record.name), std::string(30, 'a'));
}

TEST_F(LocationDlgTest, ContextHelpShowsTheControlsPopups) {
  Open(Place("Harbour", 1.0f, 2.0f));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // The "?" button, then Shift+F1.
  dialog.OnSysCommand(SC_CONTEXTHELP);
  QTest::mouseClick(dialog.GetDlgItem(IDC_LOCATION_SAVE), Qt::LeftButton, {}, QPoint(5, 5));
  Edit(IDC_LOCATION_NAME)->setFocus();
  // Shift+F1 arms the same mode from the keyboard, and the following click on the zone list gives
  // the second popup.
  QTest::keyClick(Edit(IDC_LOCATION_NAME), Qt::Key_F1, Qt::ShiftModifier);
  QTest::mouseClick(dialog.GetZoneBox(), Qt::LeftButton, {}, QPoint(5, 5));
  using Call = std::pair<HelpCommand, unsigned long>;
  // Exactly two popups, one per clicked control, in click order.
  EXPECT_EQ(help.calls, (std::vector<Call>{{HELP_CONTEXTPOPUP, 0x10000 + IDC_LOCATION_SAVE},
                                           {HELP_CONTEXTPOPUP, 0x10000 + IDC_ZONE_BOX}}));
  EXPECT_FALSE(places.IsModified());  // the click on Save asked for help only
  dialog.hide();
}
