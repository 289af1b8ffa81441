/*
 * Edits a working LocationRecord given by Prepare. The location box picks what is shown: New (the
 * record itself), one of the four numbered places, or Home. The slot box picks where Save writes.
 * OnInitDialog fills the location, zone and slot boxes, then selects the stored place whose name
 * matches the record. DoDataExchange moves name, latitude and longitude between the fields and the
 * members, and on a saving exchange copies them and the chosen zone into the record. OnSave checks
 * the values, asks before replacing another place, writes the store, saves it at once and calls
 * onSaved. Prepare must run before the dialog is shown.
 */
#include "orrery/ui/location_dlg.h"

#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "orrery/sky/location_store.h"
#include "orrery/sky/time_zones.h"
#include "orrery/ui/save_now.h"
#include "platform/strings.h"
#include "platform/ui/ddx.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/shell.h"
#include "platform/ui/text.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>
#include <cstdio>

namespace {

// Indexed as the location box's items: kNewItem 0, the numbered places 1..4, kHomeItem 5.
const char* const kLocationItems[] = {"New", "1", "2", "3", "4", "Home"};

}  // namespace

CLocationDlg::CLocationDlg(QWidget* parent) : CDialog(IDD_LOCATION, parent) {
  // Help topics are numbered by their window's template.
  SetBareHelpTopics(true);
}

CLocationDlg::~CLocationDlg() {
  // The zone root is opened in OnInitDialog.
  if (m_zoneRoot) RegCloseKey(m_zoneRoot);
}

void CLocationDlg::Prepare(CLocationStore* store, LocationRecord* record) {
  m_store = store;
  m_record = record;
  // Without a record, the name and position stay at their defaults: empty, 0 and 0.
  if (!record) return;
  m_name = record->name;
  m_latitude = record->latitude;
  m_longitude = record->longitude;
}

CComboBox* CLocationDlg::GetLocationBox() const {
  return qobject_cast<CComboBox*>(GetDlgItem(IDC_LOCATION_BOX));
}

CComboBox* CLocationDlg::GetSlotBox() const {
  return qobject_cast<CComboBox*>(GetDlgItem(IDC_SLOT_BOX));
}

CComboBox* CLocationDlg::GetZoneBox() const {
  return qobject_cast<CComboBox*>(GetDlgItem(IDC_ZONE_BOX));
}

bool CLocationDlg::OnInitDialog() {
  EnableContextHelpButton();
  CDialog::OnInitDialog();
  CComboBox* locations = GetLocationBox();
  CComboBox* slotBox = GetSlotBox();
  CComboBox* zones = GetZoneBox();
  // With any of the three boxes missing, the dialog opens unfilled.
  if (!locations || !slotBox || !zones) return true;

  for (const char* item : kLocationItems) locations->AddString(QString::fromLatin1(item));

  m_zoneRoot = OpenTimeZoneRoot();
  LocationRecord zone;
  // EnumTimeZone fills zone for index i until it returns false. Each item keeps its index as item
  // data, so DoDataExchange can enumerate that same zone again straight into the record.
  for (int i = 0; EnumTimeZone(m_zoneRoot, i, zone); ++i)
    zones->SetItemData(zones->AddString(ToQ(zone.zoneName)), i);
  // The list wide enough for its longest name, and only as high as the
  // template says: as a menu-like popup it would fill the screen's height.
  int widest = 0;
  for (int i = 0; i < zones->GetCount(); ++i)
    widest = std::max(widest, zones->view()->fontMetrics().horizontalAdvance(zones->GetLBText(i)));
  // Room for the widest name, a scroll bar and four average characters.
  const int room = widest + zones->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                   4 * zones->fontMetrics().averageCharWidth();
  // For example, a 200-pixel box with room 341 gets a 350-pixel popup, which is 1.75 times its
  // width.
  zones->SetDroppedWidth(std::max(static_cast<int>(zones->width() * 1.75), room));
  zones->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  // No zone is selected until OnLocationChosen takes one from the place shown.
  zones->SetCurSel(-1);

  FillSlotBox();
  slotBox->SetDroppedWidth(slotBox->width() * 3);

  // Home is checked first and slots 1..4 after it, so a numbered slot whose name equals Home's
  // wins, and the last matching slot wins among them. Without a store the choice is New.
  int chosen = kNewItem;
  if (m_store) {
    if (m_name == m_store->GetHome().name) chosen = kHomeItem;
    for (int slot = 1; slot <= 4; ++slot)
      if (m_name == m_store->GetLocation(slot)->name) chosen = slot;
  }
  locations->SetCurSel(chosen);
  // For New this also fills in a default name for the Home slot.
  OnLocationChosen();
  SelectName();
  return true;
}

void CLocationDlg::FillSlotBox() {
  CComboBox* slotBox = GetSlotBox();
  if (!slotBox || !m_store) return;
  // The selection is read first because ResetContent clears it.
  const int selected = slotBox->GetCurSel();
  slotBox->ResetContent();
  char item[64];
  for (int slot = 1; slot <= 4; ++slot) {
    // Names too long for the 64-byte item are cut by snprintf.
    std::snprintf(item, sizeof item, "%d              %s", slot, m_store->GetLocation(slot)->name);
    slotBox->AddString(ToQ(item));
  }
  std::snprintf(item, sizeof item, "Home     %s", m_store->GetHome().name);
  slotBox->AddString(ToQ(item));
  if (selected >= 0) slotBox->SetCurSel(selected);
}

void CLocationDlg::DoDataExchange(CDataExchange* dx) {
  DDX_TextExact(dx, IDC_LOCATION_LATITUDE, m_latitude);
  // Out-of-range latitude or longitude fails a saving exchange, so OnSave stops before writing
  // anything.
  DDV_MinMaxFloat(dx, m_latitude, -90.0f, 90.0f);
  DDX_TextExact(dx, IDC_LOCATION_LONGITUDE, m_longitude);
  DDV_MinMaxFloat(dx, m_longitude, -180.0f, 180.0f);
  DDX_Text(dx, IDC_LOCATION_NAME, m_name);
  // A loading exchange, or one with no record, leaves the record untouched.
  if (!dx->m_bSaveAndValidate || !m_record) return;
  m_record->SetName(m_name);  // cut to what a place holds
  m_record->latitude = m_latitude;
  m_record->longitude = m_longitude;
  // With no zone selected, the record keeps the zone it had.
  if (CComboBox* zones = GetZoneBox(); zones && zones->GetCurSel() >= 0)
    EnumTimeZone(m_zoneRoot, zones->GetItemData(zones->GetCurSel()), *m_record);
}

void CLocationDlg::OnLocationChosen() {
  CComboBox* locations = GetLocationBox();
  CComboBox* slotBox = GetSlotBox();
  if (!locations || !slotBox) return;
  const int item = locations->GetCurSel();
  const LocationRecord* source = m_record;
  // New, or no store: the working record is the source, and any slot may be chosen, starting with
  // Home.
  if (item == kNewItem || !m_store) {
    slotBox->SetCurSel(kHomeSlotItem);
    slotBox->setEnabled(true);
  } else {
    // A stored place fixes the slot box to that place's own slot: items 1..4 map to slot items
    // 0..3, and Home's item 5 maps to kHomeSlotItem 4.
    source = item == kHomeItem ? &m_store->GetHome() : m_store->GetLocation(item);
    slotBox->SetCurSel(item - 1);
    slotBox->setEnabled(false);
  }
  if (source) {
    m_name = source->name;
    m_latitude = source->latitude;
    m_longitude = source->longitude;
    if (CComboBox* zones = GetZoneBox())
      zones->SetCurSel(source->zoneName[0] ? zones->FindStringExact(-1, ToQ(source->zoneName))
                                           : -1);
  }
  UpdateData(false);
  // A New place gets the default name of the slot now selected.
  if (item == kNewItem) OnSlotChosen();
}

void CLocationDlg::OnSlotChosen() {
  CComboBox* slotBox = GetSlotBox();
  // Without a slot box, the Home name is used.
  const int item = slotBox ? slotBox->GetCurSel() : kHomeSlotItem;
  if (item == kHomeSlotItem) {
    m_name = "New Home";
  } else {
    char name[32];
    // Slot item 2 is slot 3, giving "New Location 3".
    std::snprintf(name, sizeof name, "New Location %d", item + 1);
    m_name = name;
  }
  UpdateData(false);
  SelectName();
}

void CLocationDlg::SelectName() {
  if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(IDC_LOCATION_NAME))) {
    name->setFocus(Qt::OtherFocusReason);
    name->selectAll();
  }
}

bool CLocationDlg::ConfirmReplace(int slot) {
  // Slot 0 is Home; slots 1..4 are the numbered places.
  const LocationRecord& stored = slot == 0 ? m_store->GetHome() : *m_store->GetLocation(slot);
  // No question is asked for an empty slot, a default place, or a slot already confirmed in this
  // dialog.
  if (!stored.name[0] || m_store->IsDefault(slot) || m_replaceConfirmed[slot]) return true;
  // The place shown is the stored one, under its own name: an edit.
  CComboBox* locations = GetLocationBox();
  const int shown = locations ? locations->GetCurSel() : kNewItem;
  if (shown == (slot == 0 ? kHomeItem : slot) && m_name == stored.name) return true;
  const QString ask = ToQ(LoadString(IDS_REPLACE_PLACE)).arg(ToQ(stored.name));
  // No is the default button, so Enter does not replace the place.
  if (AfxMessageBox(this, ask, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
                    ToQ(LoadString(IDS_APP_TITLE))) != IDYES)
    return false;
  // Later saves to this slot in the same dialog do not ask again.
  m_replaceConfirmed[slot] = true;
  return true;
}

void CLocationDlg::OnSave() {
  CComboBox* slotBox = GetSlotBox();
  // The slot is read before the exchange, which can move focus to a field that fails its check.
  const int item = slotBox ? slotBox->GetCurSel() : -1;
  if (!UpdateData(true)) return;
  if (!m_store || !m_record || item < 0) return;
  // Slot item 4 becomes slot 0 (Home); items 0..3 become slots 1..4.
  const int slot = item == kHomeSlotItem ? 0 : item + 1;
  if (!ConfirmReplace(slot)) return;
  m_store->SetLocation(slot, *m_record);
  // Written to storage at once, not only when the dialog closes.
  SavePlacesNow(this, *m_store);
  // The new name shows in the slot list and, through onSaved, on the page.
  FillSlotBox();
  if (onSaved) onSaved();
}

bool CLocationDlg::OnCommand(unsigned id) {
  switch (id) {
    case IDC_LOCATION_SAVE:
      OnSave();
      return true;
    case IDC_LOCATION_CLOSE:
      OnCancel();
      return true;
    default:
      return CDialog::OnCommand(id);
  }
}

bool CLocationDlg::OnControlNotify(int id, unsigned code) {
  if (code != CBN_SELCHANGE) return false;
  if (id == IDC_LOCATION_BOX) {
    OnLocationChosen();
    return true;
  }
  if (id == IDC_SLOT_BOX) {
    OnSlotChosen();
    return true;
  }
  return false;
}

void CLocationDlg::OnOK() { OnSave(); }

void CLocationDlg::OnCancel() {
  // The range messages belong to Save: leaving is always possible.
  TryUpdateData();
  EndDialog(IDCANCEL);
}
