/*
 * A tabbed window of property pages. Pages are QWidgets built from dialog templates; each page's
 * controls are created only the first time it becomes active. A page and its sheet point at each
 * other through m_sheet and m_pages, and the destruction of either one unlinks them. Create builds
 * the tabs, fixes the window size and activates page 0. Each later tab change calls the old page's
 * OnKillActive, which may refuse and put the tab back, before the new page is created and told it
 * is active. Closing runs the destroy hooks once and defers PostNcDestroy to the event loop.
 */
#include "platform/ui/property_sheet.h"

#include "platform/ui/help.h"
#include "platform/ui/placement.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>

namespace {
// Pixels between the tab control and each edge of the window.
const int kMargin = 6;
}  // namespace

// ---- CPropertyPage

CPropertyPage::CPropertyPage(unsigned templateId, QWidget* parent)
    : QWidget(parent), CWndHost(this), m_templateId(templateId) {}

// Unlinks the page so the sheet keeps no pointer to it.
CPropertyPage::~CPropertyPage() {
  if (m_sheet) m_sheet->RemovePage(this);
}

// Controls are created once. After a failure m_created stays false, so a later call tries again.
// OnInitDialog runs after the first success only.
bool CPropertyPage::CreatePage() {
  if (m_created) return true;
  if (!CreateControls(m_templateId)) return false;
  m_created = true;
  OnInitDialog();
  return true;
}

QString CPropertyPage::GetCaption() const {
  const DialogTemplate* t = FindDialogTemplate(m_templateId);
  return t ? QString::fromLatin1(t->caption) : QString();
}

// Before the controls exist, the size comes from the template's dialog units, so the tab control
// can size itself for pages not yet created.
QSize CPropertyPage::sizeHint() const {
  if (m_created) return GetTemplateSize();
  const DialogTemplate* t = FindDialogTemplate(m_templateId);
  if (!t) return QWidget::sizeHint();
  const QSize base = DialogBaseUnits(MakeFaceFont(t->face, t->pointSize));
  return DialogUnitsToPixels(base, 0, 0, t->cx, t->cy).size();
}

bool CPropertyPage::OnInitDialog() {
  UpdateData(false);
  return true;
}

// The first activation skips reloading, since OnInitDialog has just loaded the controls; later
// activations refresh them from the data.
bool CPropertyPage::OnSetActive() {
  if (m_activated) UpdateData(false);
  m_activated = true;
  return true;
}

// Its result decides whether the page may be left: Activate keeps the page on false.
bool CPropertyPage::OnKillActive() { return UpdateData(true); }
void CPropertyPage::OnCancel() {}
void CPropertyPage::OnDestroy() {}

// Runs at most once, and only for a page whose controls were created.
void CPropertyPage::DestroyPage() {
  if (!m_created || m_destroyed) return;
  m_destroyed = true;
  OnDestroy();
}

// Returns false for any command but IDCANCEL, leaving it to the caller.
bool CPropertyPage::OnCommand(unsigned id) {
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

void CPropertyPage::contextMenuEvent(QContextMenuEvent* event) {
  // An unhandled event is ignored, so Qt passes it on to the parent widget.
  if (!OnContextMenu(childAt(event->pos()), event->globalPos())) event->ignore();
}

void CPropertyPage::timerEvent(QTimerEvent* event) {
  if (!DispatchTimer(event)) QWidget::timerEvent(event);
}

// ---- CPropertySheet

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window),
      CWndHost(this),
      m_tabs(new QTabWidget(this)),
      m_systemMenu(this) {
  setWindowTitle(caption);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  GetSystemMenuButton()->setToolTip(
      QStringLiteral("System menu (Alt+Space, or Shift+F10 on the tabs)"));
  // A window manager may keep Alt+Space for its own menu: Shift+F10 and the
  // Menu key on the tabs open this one.
  m_systemMenu.OpenOnMenuKeys(m_tabs->tabBar());
}

CPropertySheet::~CPropertySheet() {
  // Pages still here are owned elsewhere and outlive the sheet: take them
  // off the tab control before it goes.
  while (!m_pages.empty()) RemovePage(m_pages.back());
}

// Only records the page; tabs are made from this list in Create.
void CPropertySheet::AddPage(CPropertyPage* page) {
  page->m_sheet = this;
  m_pages.push_back(page);
}

bool CPropertySheet::Create() {
  for (CPropertyPage* page : m_pages) m_tabs->addTab(page, page->GetCaption());
  m_tabs->adjustSize();
  m_tabs->move(kMargin, kMargin);
  // The window is the adjusted tab control plus kMargin on each side; tabs of 400x300 give
  // 412x312.
  SetTemplateSize(this, QSize(m_tabs->width() + 2 * kMargin, m_tabs->height() + 2 * kMargin));
  // A false OnCreate returns before any page is created or activated.
  if (!OnCreate()) return false;
  if (!m_pages.empty()) {
    m_pages[0]->CreatePage();
    m_active = 0;
    m_pages[0]->OnSetActive();
  }
  // Connected only after addTab and page 0's activation, so the currentChanged signals raised
  // while the tabs were built never reach Activate.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { Activate(index); });
  return OnInitDialog();
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return;
  {
    // Blocked so that removing the tab does not activate another page.
    const QSignalBlocker block(m_tabs);
    m_tabs->removeTab(index);
  }
  // The tab control had reparented the page; it is detached, not deleted.
  page->setParent(nullptr);
  page->m_sheet = nullptr;
  m_pages.erase(m_pages.begin() + index);
  // Removing the active page leaves none active; removing an earlier page shifts the index down,
  // from 3 to 2 when page 1 goes.
  if (m_active == index)
    m_active = -1;
  else if (m_active > index)
    --m_active;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[static_cast<size_t>(i)] == page) return i;
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }
int CPropertySheet::GetActiveIndex() const { return m_active; }

unsigned long CPropertySheet::HelpTopic() const {
  const CPropertyPage* page = GetActivePage();
  return page ? page->HelpTopic() : 0;
}

bool CPropertySheet::SetActivePage(int index) {
  if (!GetPage(index)) return false;
  // setCurrentIndex reaches Activate at once, so the result is false when the old page refused to
  // be left.
  m_tabs->setCurrentIndex(index);
  return m_active == index;
}

void CPropertySheet::Activate(int index) {
  if (index == m_active || !GetPage(index)) return;
  CPropertyPage* old = GetPage(m_active);
  // The previous tab is restored under a signal blocker, so this does not re-enter Activate.
  if (old && !old->OnKillActive()) {
    QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(m_active);
    return;
  }
  CPropertyPage* page = GetPage(index);
  page->CreatePage();
  // m_active is updated before OnSetActive, so the page already counts as active inside it.
  m_active = index;
  page->OnSetActive();
}

void CPropertySheet::SetContextHelpButton(bool on) { GetContextHelpButton()->setVisible(on); }
bool CPropertySheet::HasContextHelpButton() const { return !GetContextHelpButton()->isHidden(); }

bool CPropertySheet::OnCreate() { return true; }
bool CPropertySheet::OnInitDialog() { return true; }
void CPropertySheet::OnDestroy() {}
void CPropertySheet::PostNcDestroy() {}

void CPropertySheet::closeEvent(QCloseEvent* event) {
  // The close is always accepted. m_destroyed makes the hooks run only once, and PostNcDestroy
  // runs from the event loop after the close is done.
  event->accept();
  if (m_destroyed) return;
  m_destroyed = true;
  OnDestroy();
  for (CPropertyPage* page : m_pages) page->DestroyPage();
  QTimer::singleShot(0, this, [this] { PostNcDestroy(); });
}

void CPropertySheet::contextMenuEvent(QContextMenuEvent* event) {
  if (!OnContextMenu(childAt(event->pos()), event->globalPos())) event->ignore();
}

void CPropertySheet::timerEvent(QTimerEvent* event) {
  if (!DispatchTimer(event)) QWidget::timerEvent(event);
}
