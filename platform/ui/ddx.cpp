/*
 * Moves values between a dialog's controls and its variables, in the direction m_bSaveAndValidate
 * picks: a loading exchange writes each variable into its control, and a saving one reads the
 * control and checks it. Each DDX_ function calls PrepareCtrl first, so a later Fail, including
 * one from a DDV_ check made right after, focuses that control. Fail throws
 * CDataExchange::Failure, which stops the exchange at the first bad field. Float texts are written
 * by FloatText and read by ScanFloat, so both use the same six-digit format.
 */
#include "platform/ui/ddx.h"

#include "platform/c_locale.h"
#include "platform/ui/ids.h"
#include "platform/ui/shell.h"
#include "platform/ui/text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

const char kParseInt[] = "Please enter an integer.";
const char kParseReal[] = "Please enter a number.";
const char kParseRealRange[] = "Please enter a number between %1 and %2.";

}  // namespace

QWidget* CDataExchange::PrepareCtrl(int id) {
  // Remembered because Fail takes no id; an exchange that fails before any PrepareCtrl uses the
  // initial id 0.
  m_lastId = id;
  return m_pDlgWnd->GetDlgItem(id);
}

void CDataExchange::Fail() {
  // A quiet exchange skips the focus move but still throws, so the exchange still ends.
  if (QWidget* w = m_quiet ? nullptr : m_pDlgWnd->GetDlgItem(m_lastId)) {
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
  }
  throw Failure{};
}

void CDataExchange::Fail(const QString& text) {
  if (!m_quiet) AfxMessageBox(m_pDlgWnd->GetWidget(), text, MB_ICONWARNING);
  Fail();
}

// Six significant digits, so 3.14159265 is shown as 3.14159 and a saving exchange reads back the
// rounded value.
QString FloatText(double value) { return QString::fromLatin1(FormatC("%.6g", value).c_str()); }

bool ScanFloat(const QString& text, double* value) {
  const std::string bytes = text.toLatin1().toStdString();
  // The scan runs while c is alive, so whatever locale CLocaleScope sets decides how %lf reads the
  // text.
  const CLocaleScope c;
  // One conversion means a number was found; trailing text is not checked, so "12abc" gives 12.
  return std::sscanf(bytes.c_str(), "%lf", value) == 1;
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = FromQ(dx->m_pDlgWnd->GetDlgItemText(id));
  else
    dx->m_pDlgWnd->SetDlgItemText(id, ToQ(value));
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->SetDlgItemInt(id, value);
    return;
  }
  const std::string bytes = dx->m_pDlgWnd->GetDlgItemText(id).toLatin1().toStdString();
  long scanned = 0;
  char rest = 0;
  // The trailing %c matches only when non-blank text follows the number: n is 2 for "12abc", 1 for
  // " 12 ", and EOF for an empty or blank text.
  const int n = std::sscanf(bytes.c_str(), " %ld %c", &scanned, &rest);
  // long may be wider than int, so a text such as 3000000000 can scan but still fail the range
  // check.
  if (n != 1 || scanned < INT_MIN || scanned > INT_MAX) dx->Fail(QString::fromLatin1(kParseInt));
  value = static_cast<int>(scanned);
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
  dx->PrepareCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->SetDlgItemText(id, FloatText(value));
    return;
  }
  double scanned = 0;
  // Not finite: "nan" and "inf" scan as numbers, but no check could hold them.
  if (!ScanFloat(dx->m_pDlgWnd->GetDlgItemText(id), &scanned) || !std::isfinite(scanned) ||
      std::fabs(scanned) > 3.4028234663852886e38)
    dx->Fail(QString::fromLatin1(kParseReal));
  // Reached only after a successful scan, because Fail never returns.
  value = static_cast<float>(scanned);
}

void DDX_TextExact(CDataExchange* dx, int id, float& value) {
  // Equal text means the control still shows exactly what a load would write, so value keeps
  // digits that FloatText rounds away: 1.2345678 stays 1.2345678 rather than 1.23457. PrepareCtrl
  // still runs so that a following DDV check focuses this control.
  if (dx->m_bSaveAndValidate && dx->m_pDlgWnd->GetDlgItemText(id) == FloatText(value)) {
    dx->PrepareCtrl(id);
    return;
  }
  DDX_Text(dx, id, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  auto* button = qobject_cast<QAbstractButton*>(dx->PrepareCtrl(id));
  // A control that is not a button leaves both value and the control untouched.
  if (!button) return;
  if (dx->m_bSaveAndValidate)
    value = button->isChecked() ? 1 : 0;
  else
    button->setChecked(value != 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  auto* first = qobject_cast<QRadioButton*>(dx->PrepareCtrl(id));
  QButtonGroup* group = first ? first->group() : nullptr;
  // Without a button group, value is left unchanged in both directions.
  if (!group) return;
  const QList<QAbstractButton*> buttons = group->buttons();
  if (dx->m_bSaveAndValidate) {
    // Stays -1 when no button is checked; the index follows the order of group->buttons().
    value = -1;
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) value = i;
    return;
  }
  const bool exclusive = group->exclusive();
  // An exclusive group will not uncheck its checked button, so exclusivity is lifted while each
  // button is set and then restored; a value outside 0..size-1 leaves every button unchecked.
  group->setExclusive(false);
  for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == value);
  group->setExclusive(exclusive);
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float min, float max) {
  // Loading exchanges never check; a NaN value fails both comparisons and is refused.
  if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
  dx->Fail(QString::fromLatin1(kParseRealRange).arg(FloatText(min), FloatText(max)));
}
