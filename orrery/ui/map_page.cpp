/*
 * The page keeps one position, m_latitude and m_longitude, with an optional zone key and name. The
 * map marker, the name list, the latitude and longitude fields and the local time all show that
 * position. Choosing a name copies that stored place in. A loading exchange first takes the map's
 * position and drops a selection that no longer matches. Entering the page takes the document's
 * current location only when it is Home, and leaving the page writes the position back as the
 * current location. OnNamePosition hands a working record to CLocationDlg and takes back whatever
 * that record holds afterwards.
 */
#include "orrery/ui/map_page.h"

#include "orrery/report/report_doc.h"
#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "orrery/sky/location_store.h"
#include "orrery/sky/time_zones.h"
#include "orrery/ui/location_dlg.h"
#include "orrery/ui/world_map_ctrl.h"
#include "platform/datetime.h"
#include "platform/strings.h"
#include "platform/ui/ddx.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/text.h"

namespace {

// The map's place on the page: left, top, right, bottom in dialog units.
const int kMapLeft = 3, kMapTop = 7, kMapRight = 208, kMapBottom = 122;

// A name as the page hands it on holds at most 29 characters.
const size_t kListNameSize = 30;

// trunc(longitude / 15) as the whole-hour zone counts it.
int WholeHours(float longitude) {
  // LongitudeZone's bias is counted in minutes with the opposite sign, so it is negated and
  // divided by 60 to give hours.
  int bias = 0;
  LongitudeZone(longitude, &bias);
  return -bias / 60;
}

}  // namespace

CMapPage::CMapPage(QWidget* parent)
    : CScdPage(IDD_PLACES, parent), m_map(std::make_unique<CWorldMapCtrl>()) {
  // The marker starts at 0, 0 until OnInitDialog selects Home.
  m_map->SetMenuId(IDR_MAP_MENU);
  m_map->SetPosition(m_latitude, m_longitude);
}

CMapPage::~CMapPage() = default;

CComboBox* CMapPage::GetNameList() const {
  return qobject_cast<CComboBox*>(GetDlgItem(IDC_PLACE_NAMES));
}

const LocationRecord* CMapPage::PlaceOfItem(int item) const {
  if (!m_places) return nullptr;
  // Item 0 is Home; items 1..4 go to the store's numbered places.
  if (item == 0) return &m_places->GetHome();
  return m_places->GetLocation(item);
}

std::string CMapPage::ListName() const {
  char name[kListNameSize];
  // CopyToField into the 30-byte buffer keeps at most 29 characters.
  CopyToField(name, FromQ(GetDlgItemText(IDC_PLACE_NAMES)));
  return name;
}

void CMapPage::SetZone(const char* key, const char* name) {
  CopyToField(m_zoneKey, key);
  CopyToField(m_zoneName, name);
}

std::string CMapPage::ApproximateLocalTime(float longitude) const {
  // The clock is shifted by the difference in whole hours; for example, Home at 1 and the place at
  // -5 move the clock back 6 hours. Without a store, the difference is counted from 0.
  const int home = m_places ? WholeHours(m_places->GetHome().longitude) : 0;
  const CDateTime time =
      CDateTime::GetCurrentTime() + CDateTimeSpan(0, WholeHours(longitude) - home, 0, 0);
  return time.Format(LoadString(IDS_LOCAL_TIME_FORMAT).c_str());
}

void CMapPage::DoDataExchange(CDataExchange* dx) {
  // In a loading exchange the marker may have been moved on the map. Its position is taken first,
  // so the check and the local time use it.
  if (!dx->m_bSaveAndValidate) {
    m_map->GetPosition(m_latitude, m_longitude);
    CheckSelection();
    m_localTime = LocalTime();
  }
  // The fields show six digits; the position behind them keeps all of its
  // own, so a stored place stays selected with its zone.
  DDX_TextExact(dx, IDC_LATITUDE, m_latitude);
  DDX_TextExact(dx, IDC_LONGITUDE, m_longitude);
  DDX_Text(dx, IDC_LOCAL_TIME, m_localTime);
  // Latitude or longitude typed into the fields may no longer match the selected place.
  if (dx->m_bSaveAndValidate) CheckSelection();
}

void CMapPage::CheckSelection() {
  CComboBox* names = GetNameList();
  if (!names) return;
  const LocationRecord* place = PlaceOfItem(names->GetCurSel());
  // An exact comparison: any change to either value drops the selection.
  if (place && (place->latitude != m_latitude || place->longitude != m_longitude)) {
    // The position shown is no longer that place's.
    names->SetCurSel(-1);
    SetZone("", "");
  }
}

std::string CMapPage::LocalTime() const {
  if (!m_zoneKey[0]) return ApproximateLocalTime(m_longitude);
  // The zone's own time, daylight saving included, instead of the estimate.
  const CDateTime date = m_doc ? m_doc->GetReportDate() : CDateTime::GetCurrentTime();
  int bias = 0;
  ReadTimeZone(m_zoneKey, date, &bias);
  const CDateTime time = CDateTime::GetCurrentUtcTime() - CDateTimeSpan(0, 0, bias, 0);
  // If the zone's time is not valid, the estimate is used instead.
  return time.IsValid() ? time.Format(LoadString(IDS_LOCAL_TIME_FORMAT).c_str())
                        : ApproximateLocalTime(m_longitude);
}

bool CMapPage::OnInitDialog() {
  CScdPage::OnInitDialog();
  // Both corners in the page's own dialog units.
  const QRect corners = DialogUnitsToPixels(DialogBaseUnits(GetDialogFont()), kMapLeft, kMapTop,
                                            kMapRight, kMapBottom);
  // corners holds the right and bottom pixels in its width and height. Subtracting left and top
  // gives the size; for example, left 6 and right 416 make a width of 410.
  const QRect rect(corners.x(), corners.y(), corners.width() - corners.x(),
                   corners.height() - corners.y());
  m_map->Create(IDB_WORLD, rect, this, IDC_MAP);
  // The map, left of the template's controls, comes before them in the tab
  // order.
  QWidget* previous = m_map.get();
  // Controls missing from the template are left out of the chain.
  for (int id : {IDC_PLACE_NAMES, IDC_LATITUDE, IDC_LONGITUDE, IDC_NEW_PLACE, IDC_LOCAL_TIME}) {
    if (QWidget* w = GetDlgItem(id)) {
      QWidget::setTabOrder(previous, w);
      previous = w;
    }
  }
  FillNameList();
  // The list starts on Home, and its position and zone are shown.
  OnChooseLocation();
  return true;
}

void CMapPage::FillNameList(const char* name) {
  CComboBox* names = GetNameList();
  if (!names) return;
  names->ResetContent();
  QStringList described;
  // Without a store, every item is null, so both the list and the map's places stay empty.
  for (int item = 0; item < CLocationStore::kCount; ++item) {
    if (const LocationRecord* place = PlaceOfItem(item)) {
      names->AddString(ToQ(place->name));
      described << QStringLiteral("%1 (latitude %2, longitude %3)")
                       .arg(ToQ(place->name))
                       .arg(static_cast<double>(place->latitude), 0, 'f', 2)
                       .arg(static_cast<double>(place->longitude), 0, 'f', 2);
    }
  }
  m_map->SetPlaces(described);
  // Without a name, Home is selected.
  names->SetCurSel(name ? names->FindStringExact(-1, ToQ(name)) : 0);
}

void CMapPage::OnChooseLocation() {
  CComboBox* names = GetNameList();
  // With no place selected, the position is kept and only shown again.
  if (const LocationRecord* place = names ? PlaceOfItem(names->GetCurSel()) : nullptr) {
    m_latitude = place->latitude;
    m_longitude = place->longitude;
    SetZone(place->zoneKey, place->zoneName);
  }
  m_map->SetPosition(m_latitude, m_longitude);
  UpdateData(false);
}

void CMapPage::OnNamePosition() {
  LocationRecord working;
  // The list's text is read before the exchange, then UpdateData takes the latitude and longitude
  // typed into the fields.
  working.SetName(ListName());
  UpdateData(true);
  working.SetZoneName(m_zoneName);
  working.SetZoneKey(m_zoneKey);
  working.latitude = m_latitude;
  working.longitude = m_longitude;

  CLocationDlg dialog(this);
  dialog.Prepare(m_places, &working);
  // A Save shows at once in the name list.
  dialog.onSaved = [this] {
    CComboBox* names = GetNameList();
    const int selected = names ? names->GetCurSel() : -1;
    FillNameList();
    // FillNameList selects Home, so the earlier selection is put back afterwards.
    if (names) names->SetCurSel(selected);
  };
  dialog.DoModal();

  // Whatever the dialog left in the working record becomes the page's position, whether or not a
  // Save happened.
  m_latitude = working.latitude;
  m_longitude = working.longitude;
  SetZone(working.zoneKey, working.zoneName);
  m_map->SetPosition(m_latitude, m_longitude);
  UpdateData(false);
  // The place is selected again by the record's name; a name the store does not hold leaves no
  // selection.
  FillNameList(working.name);
}

bool CMapPage::OnSetActive() {
  CComboBox* names = GetNameList();
  if (m_doc && m_places && names) {
    const LocationRecord current = m_doc->GetCurrentLocation();
    // Only Home replaces the page's position; any other current location leaves the page's own
    // position as it was.
    if (m_places->IsHome(current)) {
      names->SetCurSel(0);
      m_latitude = current.latitude;
      m_longitude = current.longitude;
      SetZone(current.zoneKey, current.zoneName);
      m_map->SetPosition(m_latitude, m_longitude);
    }
  }
  const bool result = CScdPage::OnSetActive();
  // The shade is redrawn on entry and then every five minutes while active; OnKillActive stops the
  // timer.
  m_map->RefreshShade();
  SetTimer(kShadeTimer, kShadeInterval);
  return result;
}

bool CMapPage::OnKillActive() {
  UpdateData(true);
  // The current location is written before the base class's check, so it is set even when leaving
  // is refused. In that case the timer keeps running.
  if (m_doc) {
    LocationRecord current;
    current.SetName(ListName());
    current.latitude = m_latitude;
    current.longitude = m_longitude;
    current.SetZoneKey(m_zoneKey);
    current.SetZoneName(m_zoneName);
    m_doc->SetCurrentLocation(current);
  }
  if (!CScdPage::OnKillActive()) return false;
  KillTimer(kShadeTimer);
  return true;
}

void CMapPage::OnTimer(unsigned id) {
  if (id == kShadeTimer)
    m_map->RefreshShade();
  else
    CScdPage::OnTimer(id);
}

bool CMapPage::OnCommand(unsigned id) {
  switch (id) {
    // The map's menu command, the map's own command and the New Place button all open the naming
    // dialog.
    case ID_SAVE_LOCATION:
    case IDC_MAP:
    case IDC_NEW_PLACE:
      OnNamePosition();
      return true;
    default:
      return CScdPage::OnCommand(id);
  }
}

bool CMapPage::OnControlNotify(int id, unsigned code) {
  if (id == IDC_PLACE_NAMES && code == CBN_SELCHANGE) {
    OnChooseLocation();
    return true;
  }
  return CScdPage::OnControlNotify(id, code);
}
