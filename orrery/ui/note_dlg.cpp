#include "orrery/ui/note_dlg.h"

#include "orrery/notes/note_store.h"
#include "orrery/report/shown_note.h"
#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/notes_alerts.h"
#include "orrery/ui/save_now.h"
#include "platform/strings.h"
#include "platform/ui/edit.h"
#include "platform/ui/menu.h"
#include "platform/ui/placement.h"
#include "platform/ui/shell.h"
#include "platform/ui/spin_button.h"
#include "platform/ui/text.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cstdio>

namespace {
const int kMaxOffset = 364;

// Opens the dialog's menu for a context-menu key pressed in one of its
// controls.
class DialogMenuByKeyboard : public QObject {
public:
  explicit DialogMenuByKeyboard(CNoteDlg* dialog) : QObject(dialog), m_dialog(dialog) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu) return false;
    auto* menu = static_cast<QContextMenuEvent*>(event);
    if (menu->reason() != QContextMenuEvent::Keyboard) return false;
    auto* control = static_cast<QWidget*>(object);
    return m_dialog->OnContextMenu(control, control->mapToGlobal(menu->pos()));
  }

private:
  CNoteDlg* m_dialog;
};
}  // namespace

// Help topics are numbered by their window's template.
CNoteDlg::CNoteDlg(QWidget* parent) : CDialog(IDD_NOTES, parent) { SetBareHelpTopics(true); }

CSpinButton* CNoteDlg::GetSpin() const {
  return qobject_cast<CSpinButton*>(GetDlgItem(IDC_DAY_SPIN));
}

bool CNoteDlg::OnInitDialog() {
  EnableContextHelpButton();
  CDialog::OnInitDialog();
  if (auto* caption = qobject_cast<QLabel*>(GetDlgItem(IDC_NOTES_CAPTION))) {
    caption->setFont(MakeCellFont("MS Sans Serif", caption->contentsRect().height()));
    caption->setWordWrap(false);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A click on the date gives it the keyboard; it shows it highlighted.
    caption->setFocusPolicy(Qt::ClickFocus);
    caption->setBackgroundRole(QPalette::Window);
  }
  for (int id : {IDC_NOTES_CAPTION, IDC_REMIND, IDC_NOTES_CLOSE, IDC_DAY_SPIN})
    if (QWidget* w = GetDlgItem(id)) w->installEventFilter(this);
  for (int id : {IDC_DATED_NOTES, IDC_ANNUAL_NOTES})
    if (auto* edit = qobject_cast<CEdit*>(GetDlgItem(id))) edit->SetLimitText(kMaxNoteLength);
  // Shift+F10 and the menu key in a note open the dialog's menu, not the
  // edit's (a right click still opens the edit's).
  for (int id : {IDC_DATED_NOTES, IDC_ANNUAL_NOTES})
    if (QWidget* edit = GetDlgItem(id)) edit->installEventFilter(new DialogMenuByKeyboard(this));
  auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this, [this] {
    QWidget* at = focusWidget() ? focusWidget() : this;
    OnContextMenu(at, at->mapToGlobal(at->rect().center()));
  });
  if (CSpinButton* spin = GetSpin()) {
    spin->SetRange(-kMaxOffset, kMaxOffset);
    spin->SetPos(0);
    spin->onScroll = [this] { ShowDay(0); };
  }
  m_dayOffset = 0;
  m_startDate = m_store ? m_store->GetDate() : CDateTime::GetCurrentTime();
  m_caption = m_startDate.Format(LoadString(IDS_REPORT_DATE_FORMAT).c_str());
  LoadDay();
  ShowFields();
  // The template's size is the smallest; the notes boxes take any more.
  m_placed.clear();
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) m_placed.emplace_back(child, child->geometry());
  LetWindowGrow(this);
  return true;
}

// Wider, the boxes and the caption widen and the controls at the right
// edge follow it; taller, the two boxes share the height as their template
// heights do, and what lies below each moves down.
void CNoteDlg::Layout() {
  const QWidget* dated = GetDlgItem(IDC_DATED_NOTES);
  const QWidget* annual = GetDlgItem(IDC_ANNUAL_NOTES);
  QRect datedAt, annualAt;
  for (const auto& [w, at] : m_placed) {
    if (w == dated) datedAt = at;
    if (w == annual) annualAt = at;
  }
  if (datedAt.isNull() || annualAt.isNull()) return;
  const int dx = std::max(0, width() - minimumWidth());
  const int dy = std::max(0, height() - minimumHeight());
  const int datedDy = dy * datedAt.height() / (datedAt.height() + annualAt.height());
  for (const auto& [w, at] : m_placed) {
    if (!w) continue;
    QRect r = at;
    const int id = ControlIdOf(w);
    if (id == IDC_DATED_NOTES) r.adjust(0, 0, dx, datedDy);
    if (id == IDC_ANNUAL_NOTES) r.adjust(0, datedDy, dx, dy);
    if (id == IDC_NOTES_CAPTION) r.adjust(0, 0, dx, 0);
    if (id != IDC_DATED_NOTES && id != IDC_ANNUAL_NOTES) {
      if (at.top() > annualAt.bottom())
        r.translate(0, dy);
      else if (at.top() > datedAt.bottom())
        r.translate(0, datedDy);
      // In the right half: the day's spin control and the Close button.
      if (id != IDC_NOTES_CAPTION && at.left() > minimumWidth() / 2) r.translate(dx, 0);
    }
    w->setGeometry(r);
  }
}

void CNoteDlg::resizeEvent(QResizeEvent* event) {
  CDialog::resizeEvent(event);
  Layout();
}

void CNoteDlg::LoadDay() {
  if (!m_store) return;
  m_datedText = m_store->GetDatedText();
  m_annualText = m_store->GetAnnualText();
  m_remind = m_store->GetRemind();
}

void CNoteDlg::StoreDay() {
  if (!m_store) return;
  m_store->SetDatedText(m_datedText);
  m_store->SetAnnualText(m_annualText);
  m_store->SetRemind(m_remind);
}

// A text that is still as shown keeps its bytes: the round trip through the
// control would turn bytes that are not valid in the user's charset, and
// lone CRs, into something else.
void CNoteDlg::ReadText(int id, QString& shown, std::string& text) {
  const QString now = GetDlgItemText(id);
  if (now == shown) return;
  shown = now;
  text = ToCrLf(now);
}

void CNoteDlg::ReadControls() {
  ReadText(IDC_DATED_NOTES, m_shownDated, m_datedText);
  ReadText(IDC_ANNUAL_NOTES, m_shownAnnual, m_annualText);
  m_remind = IsDlgButtonChecked(IDC_REMIND) ? 1 : 0;
  bool ok = false;
  const int offset = GetDlgItemInt(IDC_DAY_OFFSET, &ok);
  if (ok && offset >= -kMaxOffset && offset <= kMaxOffset) m_dayOffset = offset;
}

// A note longer than the dialog edits (written by something else) is shown
// shortened and read-only; left as shown, it keeps its bytes (ReadText).
QString CNoteDlg::ShowText(int id, const std::string& text) {
  const bool tooLong = text.size() > kMaxNoteLength;
  auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(id));
  if (edit) edit->setReadOnly(tooLong);
  const QString shown =
      FromCrLf(tooLong ? ShownNote(text, IDS_NOTE_NOT_EDITABLE, kMaxNoteLength) : text);
  SetDlgItemText(id, shown);
  return shown;
}

void CNoteDlg::ShowFields() {
  m_shownDated = ShowText(IDC_DATED_NOTES, m_datedText);
  m_shownAnnual = ShowText(IDC_ANNUAL_NOTES, m_annualText);
  CheckDlgButton(IDC_REMIND, m_remind != 0);
  SetDlgItemText(IDC_NOTES_CAPTION, ToQ(m_caption));
  if (CSpinButton* spin = GetSpin())
    spin->SetPos(m_dayOffset);
  else
    SetDlgItemInt(IDC_DAY_OFFSET, m_dayOffset);
}

void CNoteDlg::ShowDay(unsigned command) {
  ReadControls();
  StoreDay();
  const CDateTime startBefore = m_startDate;
  const int offsetBefore = m_dayOffset;
  switch (command) {
    case ID_NOTES_TODAY:
      m_startDate = CDateTime::GetCurrentTime();
      m_dayOffset = 0;
      break;
    case ID_NOTES_NEXT_DAY:
      m_dayOffset += 1;
      break;
    case ID_NOTES_PREVIOUS_DAY:
      m_dayOffset -= 1;
      break;
    case ID_NOTES_NEXT_WEEK:
      m_dayOffset += 7;
      break;
    case ID_NOTES_PREVIOUS_WEEK:
      m_dayOffset -= 7;
      break;
    default:
      break;
  }
  // The offset stays within the spin control's range, whatever the command.
  if (m_dayOffset > kMaxOffset) m_dayOffset = kMaxOffset;
  if (m_dayOffset < -kMaxOffset) m_dayOffset = -kMaxOffset;
  const CDateTime day = m_startDate.AddDays(m_dayOffset);
  if (m_store && !m_store->SetDate(day) && m_store->GetDate().GetDate() != day.GetDate()) {
    // The old year's notes could not be saved: stay on the day shown rather
    // than let its typing be lost or land on another day.
    const CDateTime shown = m_store->GetDate();
    const std::string file = m_store->GetDirectory() + CNoteStore::YearFileName(shown.GetYear());
    std::string text = LoadString(IDS_NOTES_DAY_NOT_SAVED);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, file);
    m_startDate = startBefore;
    m_dayOffset = offsetBefore;
    ShowFields();
    AfxMessageBox(this, ToQ(text), MB_ICONWARNING, ToQ(LoadString(IDS_APP_TITLE)));
    return;
  }
  m_caption = day.Format(LoadString(IDS_REPORT_DATE_FORMAT).c_str());
  // The day left reaches the disk as the user moves on; a failure is told
  // at Close, which tries again.
  if (m_store && m_store->SaveChanges()) ShowNotesDamage(this, *m_store);
  LoadDay();
  ShowFields();
  if (m_store && ShowNotesReadFailures(this, *m_store)) {
    LoadDay();
    ShowFields();
  }
}

bool CNoteDlg::OnCommand(unsigned id) {
  switch (id) {
    case ID_NOTES_TODAY:
    case ID_NOTES_NEXT_DAY:
    case ID_NOTES_PREVIOUS_DAY:
    case ID_NOTES_NEXT_WEEK:
    case ID_NOTES_PREVIOUS_WEEK:
      ShowDay(id);
      return true;
    case IDC_NOTES_CLOSE:
      OnOK();
      return true;
    default:
      return CDialog::OnCommand(id);
  }
}

void CNoteDlg::OnOK() {
  ReadControls();
  StoreDay();
  if (m_store) SaveNotesNow(this, *m_store);
  EndDialog(IDOK);
}

bool CNoteDlg::HasUnstoredTyping() {
  if (!m_store) return false;
  ReadControls();
  return m_datedText != m_store->GetDatedText() || m_annualText != m_store->GetAnnualText() ||
         m_remind != m_store->GetRemind();
}

void CNoteDlg::OnCancel() {
  if (!HasUnstoredTyping()) {
    EndDialog(IDCANCEL);
    return;
  }
  const QString ask = ToQ(LoadString(IDS_SAVE_TYPED_NOTES)).arg(ToQ(m_caption).simplified());
  switch (AfxMessageBox(this, ask, MB_SAVEDISCARDCANCEL | MB_ICONQUESTION,
                        ToQ(LoadString(IDS_APP_TITLE)))) {
    case IDYES:
      OnOK();
      break;
    case IDNO:
      EndDialog(IDCANCEL);
      break;
    default:
      break;
  }
}

bool CNoteDlg::OnContextMenu(QWidget*, const QPoint& pos) {
  TrackPopupMenu(IDR_NOTES_MENU, pos);
  return true;
}

void CNoteDlg::OnInitMenuPopup(CMenu& menu) { PrepareMenu(menu); }

void CNoteDlg::PrepareMenu(CMenu& menu) {
  int minimum = -kMaxOffset, maximum = kMaxOffset;
  if (CSpinButton* spin = GetSpin()) spin->GetRange(minimum, maximum);
  ReadControls();
  menu.EnableMenuItem(ID_NOTES_NEXT_DAY, m_dayOffset + 1 <= maximum);
  menu.EnableMenuItem(ID_NOTES_NEXT_WEEK, m_dayOffset + 7 <= maximum);
  menu.EnableMenuItem(ID_NOTES_PREVIOUS_DAY, m_dayOffset - 1 >= minimum);
  menu.EnableMenuItem(ID_NOTES_PREVIOUS_WEEK, m_dayOffset - 7 >= minimum);
  menu.EnableMenuItem(ID_NOTES_TODAY, true);
}

bool CNoteDlg::StepByKey(int key) {
  CSpinButton* spin = GetSpin();
  if (!spin) return false;
  switch (key) {
    case Qt::Key_Up:
      spin->Step(1);
      return true;
    case Qt::Key_Down:
      spin->Step(-1);
      return true;
    case Qt::Key_PageUp:
      spin->Step(7);
      return true;
    case Qt::Key_PageDown:
      spin->Step(-7);
      return true;
    default:
      return false;
  }
}

bool CNoteDlg::eventFilter(QObject* object, QEvent* event) {
  auto* caption = qobject_cast<QLabel*>(GetDlgItem(IDC_NOTES_CAPTION));
  if (object == caption &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool focused = event->type() == QEvent::FocusIn;
    caption->setAutoFillBackground(focused);
    caption->setBackgroundRole(focused ? QPalette::Highlight : QPalette::Window);
    caption->setForegroundRole(focused ? QPalette::HighlightedText : QPalette::WindowText);
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
      if (StepByKey(key->key())) return true;
  }
  return CDialog::eventFilter(object, event);
}

void CNoteDlg::keyPressEvent(QKeyEvent* event) {
  if ((event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) &&
      StepByKey(event->key()))
    return;
  CDialog::keyPressEvent(event);
}
