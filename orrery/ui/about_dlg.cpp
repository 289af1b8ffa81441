/*
 * Sizes the About box's picture for the screen and fills its three texts. CAboutDlg::Fill copies
 * the quotation file's title and subtitle and the notes directory into members before the dialog
 * is shown. OnInitDialog runs the base set-up, fits the picture with FitTemplatePicture and writes
 * the three texts into their controls.
 */
#include "orrery/ui/about_dlg.h"

#include "orrery/notes/note_store.h"
#include "orrery/quotes/quote_list.h"
#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/quote_alerts.h"
#include "platform/strings.h"
#include "platform/ui/resources.h"
#include "platform/ui/text.h"
#include "platform/ui/wnd.h"

#include <QLabel>
#include <QPixmap>

#include <cmath>

void FitTemplatePicture(QWidget* window, const CWndHost& host) {
  const DialogTemplate* t = host.GetTemplate();
  if (!t) return;
  QLabel* label = nullptr;
  // The last direct child label holding a pixmap is the one fitted; without one, nothing changes.
  for (QLabel* child : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!child->pixmap().isNull()) label = child;
  // Only the template's first picture control is used, and a failed load leaves the label as it
  // was.
  for (size_t i = 0; label && i < t->count; ++i) {
    const ControlTemplate& c = t->controls[i];
    if (c.kind != ControlKind::Picture) continue;
    const QPixmap natural = LoadBitmap(c.resource);
    if (natural.isNull()) return;
    const QRect box = DialogUnitsToPixels(DialogBaseUnits(window->font()), c.x, c.y, c.cx, c.cy);
    const int frame = 2 * label->frameWidth();
    // The picture is only ever scaled down, keeping its shape, to fit the box less the label's
    // frame on both sides; device is that size in physical pixels. Example: a 100 by 80 picture
    // that fits, at ratio 2, wants 200 by 160.
    QSize shown = natural.size();
    if (shown.width() > box.width() - frame || shown.height() > box.height() - frame)
      shown.scale(box.size() - QSize(frame, frame), Qt::KeepAspectRatio);
    const qreal ratio = label->devicePixelRatioF();
    const QSize device(static_cast<int>(std::floor(shown.width() * ratio)),
                       static_cast<int>(std::floor(shown.height() * ratio)));
    // A rendering of the very size, else the largest scaled down, which
    // keeps the lines crisp.
    QPixmap picture = natural;
    if (device != natural.size()) {
      // The scale 2 and 3 renderings are tried in turn and an exact match stops the search;
      // otherwise the last one loaded is smoothly scaled to device.
      for (int scale : {2, 3}) {
        const QPixmap larger = LoadBitmap(c.resource, scale);
        if (larger.isNull()) continue;
        picture = larger;
        if (larger.size() == device) break;
      }
      if (picture.size() != device)
        picture = picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // With the ratio set, the picture lays out at shown size; a centred picture keeps the label's
    // own geometry.
    picture.setDevicePixelRatio(ratio);
    label->setPixmap(picture);
    if (!(c.style & kCentre)) label->setGeometry(QRect(box.topLeft(), shown + QSize(frame, frame)));
    return;
  }
}

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD_ABOUTBOX, parent) {}

void CAboutDlg::Fill(const CQuoteList& quotes, const CNoteStore& notes) {
  // A positive current index titles the file through QuoteFileTitle, and a current index of zero
  // shows IDS_NO_DAILY_QUOTES as the subtitle.
  m_quoteTitle = quotes.GetCurrent() > 0
                     ? FromQ(QuoteFileTitle(quotes, quotes.GetCurrent(), quotes.GetCurrentTitle()))
                     : quotes.GetCurrentTitle();
  m_quoteSubtitle =
      quotes.GetCurrent() != 0 ? quotes.GetCurrentSubtitle() : LoadString(IDS_NO_DAILY_QUOTES);
  m_notesLocation = notes.GetDirectory();
}

bool CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  FitTemplatePicture(this, *this);
  SetDlgItemText(IDC_QUOTE_SUBTITLE, FromCrLf(m_quoteSubtitle));
  SetDlgItemText(IDC_QUOTE_TITLE, FromCrLf(m_quoteTitle));
  SetDlgItemText(IDC_NOTES_LOCATION, FromCrLf(m_notesLocation));
  return true;
}
