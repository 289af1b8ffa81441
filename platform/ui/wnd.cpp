/*
 * Gives a widget a dialog-style host: it builds controls from a dialog template, sizing them in
 * dialog units of the template's font, indexes them by identifier, and reads and writes their
 * texts, numbers and checks through that index. Any descendant widget finds its host through a
 * property that holds the host's address; commands use the same chain to climb from a window
 * through its ancestors' hosts until one handles them, and ID_HELP falls back to help. Control
 * signals reach SendCommand or OnControlNotify through lambdas that first check a QPointer to the
 * host's widget. Timers map the caller's ids to Qt timer ids, and DispatchTimer turns a Qt timer
 * event back into OnTimer.
 */
#include "platform/ui/wnd.h"

#include "platform/ui/ddx.h"
#include "platform/ui/edit.h"
#include "platform/ui/frames.h"
#include "platform/ui/help.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/spin_button.h"
#include "platform/ui/text.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {
// Property on the host's widget that holds the CWndHost address as a quintptr; ControlIdOf also
// stops climbing at a widget that has it.
const char kHostProperty[] = "lumenHost";
// A text control's box from its template, before it was fitted to its text.
const char kTemplateBoxProperty[] = "lumenTemplateBox";
// Property on each indexed control that carries its template identifier.
const char kControlProperty[] = "lumenControlId";

// A window built from a template reads as a frame (a dialog reads as a
// dialog by itself), not as a bare filler.
QAccessibleInterface* WindowAccessible(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  // Returning null leaves the choice to Qt's other factories or its default; only a top-level,
  // non-dialog widget that has a host gets the Window role.
  if (!w || !w->isWindow() || qobject_cast<QDialog*>(w) || !w->property(kHostProperty).isValid())
    return nullptr;
  return new QAccessibleWidget(w, QAccessible::Window);
}

// Whether a control of this kind shows no text of its own, so that a label
// before it in the template gives it its name.
bool TakesLabel(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::ComboBox ||
         kind == ControlKind::ListBox || kind == ControlKind::Custom || kind == ControlKind::UpDown;
}

// A template text as screen readers read it: without the mnemonic marks.
QString WithoutMnemonic(QString text) {
  // Example: "Save &As && Close" becomes "Save As & Close": a doubled mark survives as one literal
  // ampersand, and every single mark is removed.
  text.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
  text.remove(QLatin1Char('&'));
  text.replace(QChar(0xFFFF), QLatin1Char('&'));
  return text;
}

// The radio buttons first..last that exist, in identifier order.
std::vector<QRadioButton*> RadioRange(const CWndHost& host, int first, int last) {
  std::vector<QRadioButton*> buttons;
  // Identifiers that are missing, or that are not radio buttons, are skipped.
  for (int id = first; id <= last; ++id)
    if (auto* b = qobject_cast<QRadioButton*>(host.GetDlgItem(id))) buttons.push_back(b);
  return buttons;
}
}  // namespace

CWndHost::CWndHost(QWidget* self) : m_self(self) {
  // The address is stored so that FromWidget can find this host from any descendant widget; the
  // destructor clears the property again.
  m_self->setProperty(kHostProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  // The factory is installed once per process, by the first host that is constructed, through a
  // function-local static.
  static const bool accessible = (QAccessible::installFactory(WindowAccessible), true);
  (void)accessible;
  InstallContextHelpFilter();
  InstallFocusFrameStyle();
}

CWndHost::~CWndHost() {
  if (m_self) m_self->setProperty(kHostProperty, QVariant());
}

CWndHost* CWndHost::FromWidget(const QWidget* w) {
  // The walk starts at w itself, so a host's own widget yields that host and a control yields the
  // host of its nearest hosted ancestor.
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(kHostProperty);
    if (v.isValid()) return reinterpret_cast<CWndHost*>(v.value<quintptr>());
  }
  return nullptr;
}

int CWndHost::ControlIdOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    // A child widget inside a control, such as a combo box's editor, gets that control's id; the
    // walk stops at the host widget, so the controls of an outer host are never reached.
    if (w->property(kHostProperty).isValid()) return 0;
    const QVariant v = w->property(kControlProperty);
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

void CWndHost::SetControlId(QWidget* w, int id) { w->setProperty(kControlProperty, id); }

QWidget* CWndHost::GetDlgItem(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

QString CWndHost::GetDlgItemText(int id) const {
  QWidget* w = GetDlgItem(id);
  // An unknown id, or a widget of none of these kinds, gives an empty string.
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return DocumentText(*e->document());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = dynamic_cast<CGroupBox*>(w)) return g->title();
  return {};
}

void CWndHost::SetDlgItemText(int id, const QString& text) {
  QWidget* w = GetDlgItem(id);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->setPlainText(text);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
    const QVariant box = l->property(kTemplateBoxProperty);
    // Refits only a label that is already fitted, or a frameless label without a picture. The
    // first time, its current geometry is saved as its box, so every later text is fitted from
    // that same box rather than from the last fit.
    if (box.isValid() || (l->frameWidth() == 0 && l->pixmap().isNull())) {
      if (!box.isValid()) l->setProperty(kTemplateBoxProperty, l->geometry());
      FitTextToBox(l, l->property(kTemplateBoxProperty).toRect(), GetTemplateSize());
    }
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(text);
  } else if (auto* g = dynamic_cast<CGroupBox*>(w)) {
    g->setTitle(text);
  }
}

int CWndHost::GetDlgItemInt(int id, bool* ok) const {
  bool parsed = false;
  // Surrounding spaces are allowed: " 42 " gives 42, while "" or "4x" gives 0 with *ok set to
  // false.
  const int value = GetDlgItemText(id).trimmed().toInt(&parsed);
  if (ok) *ok = parsed;
  return parsed ? value : 0;
}

void CWndHost::SetDlgItemInt(int id, int value) { SetDlgItemText(id, QString::number(value)); }

bool CWndHost::IsDlgButtonChecked(int id) const {
  auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  return b && b->isChecked();
}

void CWndHost::CheckDlgButton(int id, bool check) {
  if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) b->setChecked(check);
}

void CWndHost::CheckRadioButton(int firstId, int lastId, int checkId) {
  for (QRadioButton* b : RadioRange(*this, firstId, lastId)) {
    QButtonGroup* group = b->group();
    const bool exclusive = group && group->exclusive();
    // An exclusive group keeps one button checked unless told otherwise.
    if (exclusive) group->setExclusive(false);
    // Every button in the range is set, so the one with checkId is checked and all the others are
    // cleared; a checkId outside the range clears them all.
    b->setChecked(ControlIdOf(b) == checkId);
    if (exclusive) group->setExclusive(true);
  }
}

int CWndHost::GetCheckedRadioButton(int firstId, int lastId) const {
  for (QRadioButton* b : RadioRange(*this, firstId, lastId))
    if (b->isChecked()) return ControlIdOf(b);
  return 0;
}

void CWndHost::EnableDlgItem(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

QSize CWndHost::GetTemplateSize() const {
  if (!m_template) return {};
  // Empty until CreateControls has found a template.
  return DialogUnitsToPixels(m_base, 0, 0, m_template->cx, m_template->cy).size();
}

const QFont& CWndHost::GetDialogFont() const { return m_self->font(); }

bool CWndHost::CreateControls(unsigned templateId) {
  // A second call does nothing and reports success, even when it asks for another templateId.
  if (m_template) return true;
  const DialogTemplate* t = FindDialogTemplate(templateId);
  if (!t) return false;
  m_template = t;
  m_self->setFont(MakeFaceFont(t->face, t->pointSize));
  // The base units come from the template's font, so every dialog-unit box below scales with that
  // font.
  m_base = DialogBaseUnits(m_self->font());
  QWidget* previous = nullptr;
  QButtonGroup* radios = nullptr;
  // The text that names the next control without a text of its own: a
  // label's (which also gets it as buddy, for its mnemonic) or a group box
  // title directly before the control.
  QString name;
  QLabel* label = nullptr;
  for (size_t i = 0; i < t->count; ++i) {
    const ControlTemplate& c = t->controls[i];
    QWidget* w = CreateControl(c, m_self);
    if (!w) continue;
    // A static control with an empty text matches none of these branches and leaves the pending
    // name as it is.
    if (c.kind == ControlKind::Static && c.text && *c.text) {
      name = WithoutMnemonic(QString::fromLatin1(c.text));
      label = qobject_cast<QLabel*>(w);
    } else if (c.kind == ControlKind::GroupBox) {
      name = WithoutMnemonic(QString::fromLatin1(c.text ? c.text : ""));
      label = nullptr;
    } else if (c.kind != ControlKind::Static && c.kind != ControlKind::Picture) {
      // Any other control uses up the pending name whether it takes it or not, so a label names
      // only the next control; pictures and empty statics in between are passed over.
      if (TakesLabel(c.kind) && !name.isEmpty()) {
        if (w->accessibleName().isEmpty()) w->setAccessibleName(name);
        if (label) label->setBuddy(w);
      } else if (c.kind == ControlKind::Edit && (c.style & kMultiLine) && (c.style & kReadOnly) &&
                 w->accessibleName().isEmpty()) {
        // A view without a label (a page's report) reads as its window.
        w->setAccessibleName(WithoutMnemonic(QString::fromLatin1(t->caption)));
      }
      name.clear();
      label = nullptr;
    }
    // Radio buttons exclude each other up to the next control that starts
    // a group.
    if (c.style & kGroup) radios = nullptr;
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (!radios) radios = new QButtonGroup(m_self);
      radios->addButton(radio);
    }
    const QRect box = DialogUnitsToPixels(m_base, c.x, c.y, c.cx, c.cy);
    w->setGeometry(box);
    // Texts get the room their font needs, within the dialog.
    if ((c.kind == ControlKind::Static && c.text && *c.text) || c.kind == ControlKind::CheckBox ||
        c.kind == ControlKind::RadioButton) {
      w->setProperty(kTemplateBoxProperty, box);
      // The box is saved first, so SetDlgItemText can later refit a new text from the same
      // template box.
      FitTextToBox(w, box, GetTemplateSize());
    }
    // A group box lies beneath the controls it frames, wherever the template
    // lists it.
    if (c.kind == ControlKind::GroupBox) w->lower();
    // A drop-down list's height in the template is that of the box with its
    // list dropped; the box itself is as high as its font needs.
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      const int box = combo->sizeHint().height();
      const int item = combo->fontMetrics().height() + 2;
      // Example: a template height of 100 pixels, a box of 24 and items of 16 give (100 - 24) / 16
      // = 4 visible items; the max(1, …) guards keep at least one item and never divide by zero.
      combo->setMaxVisibleItems(std::max(1, (w->height() - box) / std::max(1, item)));
      combo->resize(w->width(), box);
    }
    // An uncentred picture takes its bitmap's own size instead of its template box.
    if (auto* picture = qobject_cast<QLabel*>(w); picture && c.kind == ControlKind::Picture &&
                                                  !(c.style & kCentre) &&
                                                  !picture->pixmap().isNull())
      picture->resize(picture->pixmap().size());
    if (c.kind == ControlKind::UpDown && (c.style & kAutoBuddy))
      static_cast<CSpinButton*>(w)->SetBuddy(qobject_cast<QLineEdit*>(previous));
    // Explicitly, since a page's controls may be made after it is shown.
    w->setVisible(!(c.style & kHidden));
    // A control with a negative id is made but not indexed, so GetDlgItem cannot reach it; a
    // repeated id replaces the earlier entry in m_controls.
    if (c.id >= 0) {
      SetControlId(w, c.id);
      m_controls[c.id] = w;
    }
    previous = w;
  }
  return true;
}

QWidget* CWndHost::CreateControl(const ControlTemplate& c, QWidget* parent) {
  const QString text = QString::fromLatin1(c.text ? c.text : "");
  const unsigned id = c.id >= 0 ? static_cast<unsigned>(c.id) : 0;
  // Control signals may arrive after the host's widget is gone; the QPointer lets each handler do
  // nothing then.
  QPointer<QWidget> self = m_self;
  auto send = [this, self, id] {
    // Id 0, which also stands for any negative template id, sends nothing.
    if (self && id) SendCommand(id);
  };
  switch (c.kind) {
    case ControlKind::Static:
    case ControlKind::Picture: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      if (c.kind == ControlKind::Picture) {
        label->setPixmap(LoadBitmap(c.resource));
        label->setAccessibleName(text);  // a picture's template text names it
      } else {
        label->setText(text);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      // Applied after the kind's own alignment, so kCentre overrides a text's top-left alignment;
      // kBorder comes last and wins over kSunken.
      if (c.style & kCentre) label->setAlignment(Qt::AlignCenter);
      if (c.style & kSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      if (c.style & kBorder) label->setFrameStyle(QFrame::Box | QFrame::Plain);
      return label;
    }
    case ControlKind::GroupBox:
      return new CGroupBox(text, parent);
    case ControlKind::Edit: {
      if (!(c.style & kMultiLine)) {
        auto* line = new QLineEdit(text, parent);
        line->setReadOnly(c.style & kReadOnly);
        line->setFrame(c.style & kBorder);
        return line;
      }
      auto* edit = new CEdit(parent);
      ConfigureEdit(edit, c);
      return edit;
    }
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, parent);
      button->setDefault(c.style & kDefault);
      // The button is the context object, so the connection ends when the button is destroyed.
      QObject::connect(button, &QPushButton::clicked, button, send);
      return button;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(text, parent);
      QObject::connect(box, &QCheckBox::clicked, box, send);
      return box;
    }
    case ControlKind::UpDown: {
      // Its template text is its name: it shows none.
      auto* spin = new CSpinButton(parent);
      spin->setAccessibleName(text);
      return spin;
    }
    case ControlKind::RadioButton: {
      // Exclusive by its button group; auto-exclusive too, so that it reads
      // as a radio button.
      auto* radio = new QRadioButton(text, parent);
      QObject::connect(radio, &QRadioButton::clicked, radio, send);
      return radio;
    }
    case ControlKind::ListBox: {
      auto* list = new CListBox(parent, c.style & kSort);
      if (c.style & kNotify) {
        // A list box reports selection changes and double clicks only with kNotify; a combo box
        // always reports its selection changes.
        QObject::connect(list, &CListBox::selectionChangedByUser, list, [this, self, id] {
          if (self) OnControlNotify(static_cast<int>(id), LBN_SELCHANGE);
        });
        QObject::connect(list, &CListBox::itemDoubleClickedByUser, list, [this, self, id] {
          if (self) OnControlNotify(static_cast<int>(id), LBN_DBLCLK);
        });
      }
      UseFlatFrame(list);
      list->setVerticalScrollBarPolicy((c.style & kVScroll) ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
      return list;
    }
    case ControlKind::ComboBox: {
      auto* combo = new CComboBox(parent, c.style & kSort);
      QObject::connect(combo, &CComboBox::selectionChangedByUser, combo, [this, self, id] {
        if (self) OnControlNotify(static_cast<int>(id), CBN_SELCHANGE);
      });
      return combo;
    }
    case ControlKind::Custom:
      return new QWidget(parent);
  }
  return nullptr;
}

void CWndHost::ConfigureEdit(CEdit* edit, const ControlTemplate& c) {
  edit->setReadOnly(c.style & kReadOnly);
  edit->setTabChangesFocus(true);
  edit->setVerticalScrollBarPolicy((c.style & kVScroll) ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAlwaysOff);
  if (c.style & kBorder)
    UseFlatFrame(edit);
  else
    edit->setFrameStyle(QFrame::NoFrame);
  edit->SetKeepSelection(c.style & kNoHideSel);
  if (c.style & kReadOnly) {
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->SetWholeLines(true);
  }
}

bool CWndHost::SendCommand(unsigned id) {
  // Offers the command to this host, then to each host found above its widget, and stops at the
  // first OnCommand that returns true.
  for (CWndHost* host = this; host; host = FromWidget(host->m_self->parentWidget()))
    if (host->OnCommand(id)) return true;
  // An unhandled id other than ID_HELP gives false; ID_HELP is always reported as handled.
  if (id != ID_HELP) return false;
  // Help on the current context: the topic of the nearest window that has one.
  for (CWndHost* host = this; host; host = FromWidget(host->m_self->parentWidget())) {
    if (const unsigned long topic = host->HelpTopic()) {
      host->WinHelp(host->HelpTopicContext(topic), HELP_CONTEXT);
      return true;
    }
  }
  // No host in the chain has a topic, so the help finder opens instead.
  WinHelp(0, HELP_FINDER);
  return true;
}

bool CWndHost::OnCommand(unsigned) { return false; }

bool CWndHost::OnControlNotify(int, unsigned) { return false; }

bool CWndHost::UpdateData(bool saveAndValidate) { return Exchange(saveAndValidate, false); }

bool CWndHost::TryUpdateData() { return Exchange(true, true); }

bool CWndHost::Exchange(bool saveAndValidate, bool quiet) {
  CDataExchange dx(this, saveAndValidate, quiet);
  try {
    // A Failure thrown by an exchange routine ends the exchange at that field and gives false; any
    // other exception still propagates.
    DoDataExchange(&dx);
  } catch (const CDataExchange::Failure&) {
    return false;
  }
  return true;
}

void CWndHost::DoDataExchange(CDataExchange*) {}

void CWndHost::OnSysCommand(unsigned id) {
  QWidget* top = m_self->window();
  // The low four bits of the id are masked off before matching.
  switch (id & 0xFFF0) {
    case SC_CONTEXTHELP:
      EnterWhatsThisMode();
      break;
    case SC_CLOSE:
      top->close();
      break;
    case SC_MINIMIZE:
      top->showMinimized();
      break;
    case SC_MAXIMIZE:
      top->showMaximized();
      break;
    case SC_RESTORE:
      top->showNormal();
      break;
    case SC_MOVE:
      // Without a native window handle, Move does nothing, and Size likewise.
      if (top->windowHandle()) top->windowHandle()->startSystemMove();
      break;
    case SC_SIZE:
      if (top->windowHandle())
        top->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
      break;
    default:
      break;
  }
}

bool CWndHost::OnContextMenu(QWidget*, const QPoint&) { return false; }

void CWndHost::OnInitMenuPopup(CMenu&) {}

void CWndHost::TrackPopupMenu(unsigned menuId, const QPoint& pos) {
  std::unique_ptr<CMenu> menu = CMenu::Load(menuId);
  if (!menu) return;
  OnInitMenuPopup(*menu);
  QPointer<QWidget> self = m_self;
  // The chosen id goes through SendCommand, so a menu command climbs the chain of hosts just as a
  // button's does.
  CMenu::Track(std::move(menu), pos, [this, self](unsigned id) {
    if (self) SendCommand(id);
  });
}

bool CWndHost::OnHelpInfo(int controlId) {
  if (IsHelpMode()) {
    QWidget* control = GetDlgItem(controlId);
    // In What's This mode the popup topic is kHelpPopupBase plus the control id, shown at the
    // control, or at the window when the id is not indexed.
    AfxWinHelp(kHelpPopupBase + static_cast<unsigned long>(controlId), HELP_CONTEXTPOPUP,
               control ? control : m_self);
    return true;
  }
  // A window without a topic of its own asks for its nearest ancestor's.
  const unsigned long topic = HelpTopicOf(m_self);
  if (topic)
    WinHelp(HelpTopicContext(topic), HELP_CONTEXT);
  else
    WinHelp(0, HELP_FINDER);
  return true;
}

// A host's topic is its template's id; a host without a template has topic 0, which SendCommand
// passes over.
unsigned long CWndHost::HelpTopic() const { return m_template ? m_template->id : 0; }

unsigned long CWndHost::HelpTopicContext(unsigned long topic) const {
  return m_bareHelpTopics ? topic : kHelpTopicBase + topic;
}

void CWndHost::WinHelp(unsigned long data, HelpCommand command) {
  AfxWinHelp(data, command, m_self);
}

bool CWndHost::SetTimer(unsigned id, int milliseconds) {
  // Setting an id that is already running restarts it: its old Qt timer is killed first, so one id
  // never owns two Qt timers.
  KillTimer(id);
  const int qtId = m_self->startTimer(milliseconds);
  // QObject::startTimer returns 0 when it fails; the id then stays unset.
  if (qtId == 0) return false;
  m_timers[id] = qtId;
  return true;
}

bool CWndHost::KillTimer(unsigned id) {
  const auto it = m_timers.find(id);
  if (it == m_timers.end()) return false;
  m_self->killTimer(it->second);
  m_timers.erase(it);
  return true;
}

void CWndHost::OnTimer(unsigned) {}

bool CWndHost::DispatchTimer(QTimerEvent* event) {
  // False tells the caller that the event belongs to a timer this host did not start through
  // SetTimer.
  for (const auto& [id, qtId] : m_timers) {
    if (qtId == event->timerId()) {
      OnTimer(id);
      return true;
    }
  }
  return false;
}
