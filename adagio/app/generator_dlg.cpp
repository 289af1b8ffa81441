#include "adagio/app/generator_dlg.h"

#include "adagio/app/about_dlg.h"
#include "adagio/app/generator_app.h"
#include "adagio/quote_source.h"
#include "adagio/res/resource.h"
#include "adagio/res/ui_ids.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/shell.h"
#include "platform/ui/single_instance.h"
#include "platform/ui/text.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QToolButton>
#include <QUrl>

namespace {

const char kSettings[] = "Settings";
const char kEditorEntry[] = "Editor";

CGeneratorDlg::ShellOpen g_shellOpen;

bool StartProgram(const std::string& file, const std::string& parameters) {
  if (g_shellOpen) return g_shellOpen(file, parameters);
  return ShellExecuteOpen(file, parameters);
}

bool SourceExists(const std::string& path) {
  return !path.empty() && QFileInfo(QString::fromLocal8Bit(path.c_str())).isFile();
}

// A source is opened with the desktop's program for it, never run, even
// when its file is marked executable.
bool OpenDocument(const std::string& path) {
  if (g_shellOpen) return g_shellOpen(path, "");
  const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
  return info.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

QString AppCaption() {
  CWinApp* app = AfxGetApp();
  return app ? ToQ(app->GetProfileName()) : QString();
}

}  // namespace

void CGeneratorDlg::SetShellOpenForTesting(ShellOpen open) { g_shellOpen = std::move(open); }

CGeneratorDlg::CGeneratorDlg(QWidget* parent) : CDialog(IDD_GENERATOR, parent), m_systemMenu(this) {
  // The program's main window: a window of its own in the taskbar, with a
  // minimise box.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // Help topics are numbered by their window's template.
  SetBareHelpTopics(true);
  connect(this, &QDialog::finished, this, [this] { WinHelp(0, HELP_QUIT); });
}

CGeneratorDlg::~CGeneratorDlg() = default;

QComboBox* CGeneratorDlg::GetNameBox() const {
  return qobject_cast<QComboBox*>(GetDlgItem(IDC_NAME));
}

bool CGeneratorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowTitle(ToQ(LoadString(IDS_WINDOW_TITLE)));
  EnableContextHelpButton();

  CWinApp* app = AfxGetApp();
  m_editor = app ? app->GetProfileString(kSettings, kEditorEntry, "") : "";

  // The window's own menu, opened from its icon, with Alt+Space or a right
  // click; the window manager owns the title bar.
  CMenu* menu = m_systemMenu.GetMenu();
  menu->DeleteMenu(SC_SIZE);
  menu->DeleteMenu(SC_MAXIMIZE);
  const std::string chooseEditor = LoadString(IDS_CHOOSE_EDITOR_MENU);
  const std::string about = LoadString(IDS_ABOUT_MENU);
  if (!chooseEditor.empty()) menu->AppendMenu(IDM_CHOOSE_EDITOR, ToQ(chooseEditor));
  menu->AppendSeparator();
  if (!about.empty()) menu->AppendMenu(IDM_ABOUTBOX, ToQ(about));

  // The menu entry's icon, with every render of it.
  setWindowIcon(LoadIcon(IDR_MAINFRAME));

  // The icon (the window's menu) and "?" buttons, in the free corner
  // left of the bottom row.
  const QSize base = DialogBaseUnits(font());
  m_systemMenu.PlaceButtons(DialogUnitsToPixels(base, 7, 83, 14, 14),
                            DialogUnitsToPixels(base, 23, 83, 14, 14));
  m_systemMenu.GetIconButton()->setToolTip(QStringLiteral("Window menu (Alt+Space or Shift+F10)"));
  // A window manager may keep Alt+Space for its own menu: Shift+F10 and the
  // Menu key open this one, but on the status box, which has its own.
  m_systemMenu.OpenOnMenuKeys(this);
  m_systemMenu.KeepOwnContextMenu(GetDlgItem(IDC_STATUS));

  if (CGeneratorApp* generator = GetGeneratorApp()) generator->FillSourceList();
  UpdateState();
  return true;
}

bool CGeneratorDlg::OnControlNotify(int id, unsigned code) {
  if (id != IDC_NAME || code != CBN_SELCHANGE) return false;
  UpdateState();
  return true;
}

bool CGeneratorDlg::OnCommand(unsigned id) {
  switch (id) {
    case IDC_NEW:
      OnNew();
      return true;
    case IDC_EDIT:
      OnEdit();
      return true;
    case IDC_GENERATE:
      OnGenerate();
      return true;
    case IDC_CREDITS:
      OnCredits();
      return true;
    default:
      return CDialog::OnCommand(id);
  }
}

void CGeneratorDlg::OnSysCommand(unsigned id) {
  switch (id & 0xFFF0) {
    case IDM_CHOOSE_EDITOR:
      OnChooseEditor();
      return;
    case IDM_ABOUTBOX:
      OnCredits();
      return;
    default:
      CDialog::OnSysCommand(id);
  }
}

bool CGeneratorDlg::OnContextMenu(QWidget*, const QPoint& pos) {
  m_systemMenu.ShowAt(pos);
  return true;
}

void CGeneratorDlg::BringToFront(const QString& token) {
  show();
  CSingleInstance::BringToFront(this, token);
}

void CGeneratorDlg::EnableControl(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

void CGeneratorDlg::ShowStatus(const std::string& text) {
  m_status = text;
  SetDlgItemText(IDC_STATUS, FromCrLf(m_status));
}

void CGeneratorDlg::UpdateState() {
  CGeneratorApp* app = GetGeneratorApp();
  const std::string path = app ? app->GetSelectedSource() : "";
  m_sourceExists = SourceExists(path);
  if (path.empty()) {
    EnableControl(IDC_EDIT, false);
    EnableControl(IDC_GENERATE, false);
    ShowStatus(LoadString(IDS_SELECT_SOURCE));
    return;
  }
  // A source that is gone cannot be edited; one held open elsewhere can.
  EnableControl(IDC_EDIT, m_sourceExists);
  CQuoteSource source(path);
  if (!source.CheckSource(false)) {
    EnableControl(IDC_GENERATE, false);
    ShowStatus(LoadString(IDS_SOURCE_INACCESSIBLE));
    return;
  }
  const bool valid = source.ReadTitles();
  EnableControl(IDC_GENERATE, valid);
  ShowStatus(LoadString(valid ? IDS_SOURCE_READY : IDS_NO_TITLES));
}

void CGeneratorDlg::OnNew() {
  CGeneratorApp* app = GetGeneratorApp();
  FileDialogRequest request;
  request.title = QString::fromLatin1(kNewTitle);
  request.filter = kSourceFilter;
  request.defaultExtension = "txt";
  request.initialFile = app ? app->GetSelectedSource() : "";
  request.createPrompt = true;
  const auto path = RunFileDialog(this, request);
  if (!path) return;
  if (!CQuoteSource(*path).CheckSource(true)) {
    ShowStatus(LoadString(IDS_SOURCE_INACCESSIBLE));
    return;
  }
  if (app) app->AddToRecentFileList(*path);
  UpdateState();
}

std::string CGeneratorDlg::QuoteParameter(const std::string& path) {
  // A quotation mark inside stands tripled, as the command line splitter
  // reads it.
  std::string quoted = "\"";
  for (char c : path) quoted += c == '"' ? std::string("\"\"\"") : std::string(1, c);
  return quoted + "\"";
}

void CGeneratorDlg::OnEdit() {
  CGeneratorApp* app = GetGeneratorApp();
  const std::string path = app ? app->GetSelectedSource() : "";
  if (path.empty()) {
    AfxMessageBox(this, ToQ(LoadString(IDS_SELECT_SOURCE)), MB_OK | MB_ICONWARNING, AppCaption());
    return;
  }
  // Without a chosen editor the desktop opens the file with its own
  // program; the file name needs no quoting then.
  bool started =
      m_editor.empty() ? OpenDocument(path) : StartProgram(m_editor, QuoteParameter(path));
  if (!started && m_editor.empty() && SourceExists(path)) {
    // The file is there, but the desktop has no program for it.
    const QString question = FromCrLf(LoadString(IDS_NO_PROGRAM_FOR_SOURCE));
    if (AfxMessageBox(this, question, MB_YESNO | MB_ICONQUESTION, AppCaption()) != IDYES) return;
    if (!OnChooseEditor()) return;
    started = StartProgram(m_editor, QuoteParameter(path));
  }
  if (!started) {
    AfxMessageBox(this, ToQ(LoadString(IDS_CANNOT_START_EDITOR)), MB_OK | MB_ICONWARNING,
                  AppCaption());
    return;
  }
  app->AddToRecentFileList(path);
}

void CGeneratorDlg::OnGenerate() {
  CWaitCursor wait;
  CGeneratorApp* app = GetGeneratorApp();
  const std::string path = app ? app->GetSelectedSource() : "";
  if (path.empty()) {
    ShowStatus(LoadString(IDS_SELECT_SOURCE));
    return;
  }
  std::string message;
  CQuoteSource(path).Generate(message);
  // Used: now the most recent source.
  if (app) app->AddToRecentFileList(path);
  ShowStatus(message);
}

std::string CGeneratorDlg::EditorDisplayName(const std::string& editorPath) {
  if (editorPath.empty()) return kDefaultEditor;
  const size_t slash = editorPath.rfind(kPathSeparator);
  return slash != std::string::npos && slash > 0 ? editorPath.substr(slash + 1) : editorPath;
}

void CGeneratorDlg::OnCredits() {
  CGeneratorApp* app = GetGeneratorApp();
  CGeneratorAboutDlg about(this);
  CQuoteSource source(app ? app->GetSelectedSource() : "");
  if (source.ReadTitles()) {
    about.m_title = source.GetTitle();
    about.m_subtitle = source.GetSubtitle();
  }
  about.m_editor = EditorDisplayName(m_editor);
  about.DoModal();
}

bool CGeneratorDlg::OnChooseEditor() {
  FileDialogRequest request;
  request.title = QString::fromLatin1(kEditorTitle);
  // Programs carry kExeSuffix ("" here): the list shows executable files.
  const std::string pattern = std::string("*") + kExeSuffix;
  request.filter = "Program Files (" + pattern + ")|" + pattern + "|";
  request.defaultExtension = *kExeSuffix ? kExeSuffix + 1 : "";
  request.fileMustExist = true;
  request.executablesOnly = true;
  const auto path = RunFileDialog(this, request);
  if (!path) return false;
  m_editor = *path;
  if (CWinApp* app = AfxGetApp()) app->WriteProfileString(kSettings, kEditorEntry, m_editor);
  return true;
}

bool CGeneratorDlg::event(QEvent* event) {
  // Back from another program: a source deleted or made meanwhile changes
  // what can be done with it. The status box keeps a result otherwise.
  if (event->type() == QEvent::WindowActivate && GetNameBox()) {
    CGeneratorApp* app = GetGeneratorApp();
    if (app && SourceExists(app->GetSelectedSource()) != m_sourceExists) UpdateState();
  }
  return CDialog::event(event);
}
