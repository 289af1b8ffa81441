/*
 * The Options tab of the property sheet. It moves the report switches, the greeting name and the
 * start mode between the dialog controls and its members through DoDataExchange, and it edits the
 * quotation list in place. OnInitDialog copies the document into the members and shows them with
 * UpdateData(false). StoreChoices reads the controls with UpdateData(true) and writes them back to
 * the document. Leaving the tab stores and saves at once; OnDestroy stores again and applies the
 * start mode through the run key, which exists from OnInitDialog until OnDestroy.
 */
#include "orrery/ui/option_page.h"

#include "orrery/app/run_key.h"
#include "orrery/quotes/quote_list.h"
#include "orrery/report/greeting.h"
#include "orrery/report/report_doc.h"
#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/quote_alerts.h"
#include "orrery/ui/save_now.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/ddx.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/shell.h"
#include "platform/ui/text.h"

COptionPage::COptionPage(QWidget* parent) : CScdPage(IDD_OPTIONS, parent) {}

COptionPage::~COptionPage() { DestroyPage(); }

CListBox* COptionPage::GetQuoteListBox() const {
  // Null until the page's controls exist; every caller checks it.
  return qobject_cast<CListBox*>(GetDlgItem(IDC_QUOTE_LIST));
}

void COptionPage::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, IDC_MOON, m_moon);
  DDX_Check(dx, IDC_SUN, m_sun);
  DDX_Check(dx, IDC_PHASE, m_phase);
  DDX_Check(dx, IDC_GREET, m_greet);
  DDX_Text(dx, IDC_FIRST_NAME, m_firstName);
  // m_startMode receives the index of the checked button in the radio group that begins at
  // IDC_START_ON_REQUEST.
  DDX_Radio(dx, IDC_START_ON_REQUEST, m_startMode);
}

bool COptionPage::OnInitDialog() {
  CScdPage::OnInitDialog();
  if (m_doc) {
    m_firstName = m_doc->GetGreetingObj()->GetName();
    m_greet = m_doc->GetGreet();
    m_moon = m_doc->GetMoon();
    m_phase = m_doc->GetPhase();
    m_sun = m_doc->GetSun();
  }
  // The name field is usable only while the greeting is on; OnCommand checks this again on each
  // IDC_GREET click.
  EnableDlgItem(IDC_FIRST_NAME, m_greet != 0);
  // ApplyStartMode does nothing until this object exists, and OnDestroy releases it.
  m_runKey = std::make_unique<CRunKey>();
  m_startMode = m_runKey->GetState();
  // Must follow the assignments above, or the controls would show the member defaults.
  UpdateData(false);
  FillList();
  return true;
}

bool COptionPage::OnKillActive() {
  // Stored before saving, because SaveSettingsNow saves what the document holds.
  StoreChoices();
  // What the user chose is on disk once the page is left.
  if (m_doc) {
    SaveSettingsNow(this, *m_doc);
    // Any pending quotation load failure is told here, in this page.
    ShowQuoteFileFailure(this, *m_doc->GetQuoteList());
  }
  ApplyStartMode(this);
  return CScdPage::OnKillActive();
}

void COptionPage::ApplyStartMode(QWidget* parent) {
  // Any value other than 0 or 1 becomes 2; for example the initial -1 gives 2, and so does 5.
  const int mode = m_startMode == 0 ? 0 : m_startMode == 1 ? 1 : 2;
  if (!m_runKey) return;
  if (m_runKey->Apply(mode)) {
    // A success clears the told mode, so a later failure of the same mode is told again.
    m_toldMode = -1;
  } else if (m_toldMode != mode) {
    // Told once for each mode that cannot be stored.
    m_toldMode = mode;
    AfxMessageBox(parent, ToQ(LoadString(IDS_NO_REGISTRY_ACCESS)), MB_ICONWARNING);
  }
}

void COptionPage::FillList() {
  CListBox* list = GetQuoteListBox();
  if (!list) return;
  list->ResetContent();
  // Row 0 means no quotation, so list row n matches quotation slot n from 1 on.
  list->AddString(ToQ(LoadString(IDS_NO_DAILY_QUOTATION_ITEM)));
  CQuoteList* quotes = m_doc ? m_doc->GetQuoteList() : nullptr;
  // Walks the slots from 1 until GetTitle returns an empty title; with no document only row 0
  // appears.
  for (int n = 1; quotes; ++n) {
    const std::string title = quotes->GetTitle(n);
    if (title.empty()) break;
    list->AddString(QuoteFileTitle(*quotes, n, title));
  }
  list->SetCurSel(quotes ? quotes->GetCurrent() : 0);
  // Row 0, or no selection at all (below 0), cannot be removed.
  EnableDlgItem(IDC_REMOVE, list->GetCurSel() > 0);
}

void COptionPage::StoreChoices() {
  UpdateData(true);
  if (!m_doc) return;
  m_doc->GetGreetingObj()->SetName(m_firstName);
  m_doc->SetGreet(m_greet);
  m_doc->SetMoon(m_moon);
  m_doc->SetPhase(m_phase);
  m_doc->SetSun(m_sun);
  // The selected row is stored as the slot number; this relies on row n matching slot n.
  if (CListBox* list = GetQuoteListBox()) m_doc->GetQuoteList()->SetCurrent(list->GetCurSel());
}

bool COptionPage::OnCommand(unsigned id) {
  switch (id) {
    case IDC_GREET:
      // Reads the checkbox into m_greet before deciding whether the name field is enabled.
      UpdateData(true);
      EnableDlgItem(IDC_FIRST_NAME, m_greet != 0);
      return true;
    case IDC_ADD:
      OnAdd();
      return true;
    case IDC_REMOVE:
      OnRemove();
      return true;
    case IDC_CREATE:
      OnCreate();
      return true;
    default:
      return CScdPage::OnCommand(id);
  }
}

bool COptionPage::OnControlNotify(int id, unsigned code) {
  if (id != IDC_QUOTE_LIST) return CScdPage::OnControlNotify(id, code);
  if (code == LBN_SELCHANGE) {
    const CListBox* list = GetQuoteListBox();
    EnableDlgItem(IDC_REMOVE, list && list->GetCurSel() > 0);
    return true;
  }
  if (code == LBN_DBLCLK) {
    // Stored first, so the About box, which is filled from the quotation list, shows the row that
    // was double-clicked.
    StoreChoices();
    if (CPropertySheet* sheet = GetParentSheet()) sheet->OnSysCommand(IDM_ABOUTBOX);
    return true;
  }
  return false;
}

void COptionPage::OnAdd() {
  if (!m_doc) return;
  CQuoteList& quotes = *m_doc->GetQuoteList();
  FileDialogRequest request;
  request.title = ToQ(LoadString(IDS_SELECT_QUOTE_FILE));
  request.filter = LoadString(IDS_QUOTE_FILE_FILTER);
  request.defaultExtension = "day";
  request.initialFile = quotes.GetFullPath(0);
  request.fileMustExist = true;
  const auto path = RunFileDialog(this, request);
  if (!path) return;
  // AddFile returns the new slot, or 0 or less when the file cannot be used; only a positive slot
  // becomes current.
  const int n = quotes.AddFile(*path);
  if (n <= 0) {
    AfxMessageBox(this, ToQ(LoadString(IDS_QUOTE_FILE_UNREADABLE)), MB_OK,
                  ToQ(LoadString(IDS_TRY_AGAIN)));
    return;
  }
  quotes.SetCurrent(n);
  FillList();
}

void COptionPage::OnRemove() {
  CListBox* list = GetQuoteListBox();
  if (!m_doc || !list) return;
  const int selected = list->GetCurSel();
  if (selected <= 0) return;
  CQuoteList& quotes = *m_doc->GetQuoteList();
  // RemoveFile returns the slot to select afterwards; FillList then rebuilds the rows and selects
  // the current slot.
  const int n = quotes.RemoveFile(selected);
  quotes.SetCurrent(n);
  list->SetCurSel(n);
  FillList();
}

void COptionPage::OnCreate() {
  const std::string directory = PathDirectory(GetModuleFileName());
  // The generator is sought next to this executable: the executable's folder, the resource name,
  // then the platform's executable suffix.
  const std::string program = directory + LoadString(IDS_GENERATOR_NAME) + kExeSuffix;
  if (!StartProgram(program, {}, directory))
    AfxMessageBox(this, ToQ(LoadString(IDS_CANNOT_START_GENERATOR)), MB_ICONERROR);
}

void COptionPage::OnDestroy() {
  // No parent window here, so a start mode failure is shown without a parent.
  StoreChoices();
  ApplyStartMode(nullptr);
  m_runKey.reset();
}
