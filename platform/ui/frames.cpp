#include "platform/ui/frames.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

class FocusFrameStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if ((element == PE_FrameFocusRect || element == PE_PanelButtonCommand) && option &&
        (option->state & State_HasFocus) && !(option->state & State_KeyboardFocusChange)) {
      if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
        QStyleOptionFocusRect shown(*focus);
        shown.state |= State_KeyboardFocusChange;
        QProxyStyle::drawPrimitive(element, &shown, painter, widget);
        return;
      }
      if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton shown(*button);
        shown.state |= State_KeyboardFocusChange;
        QProxyStyle::drawPrimitive(element, &shown, painter, widget);
        return;
      }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

// Recolours a flat frame as the focus comes and goes.
class FocusColour : public QObject {
public:
  using QObject::QObject;
  static void Apply(QFrame* frame) {
    QPalette palette = frame->palette();
    const QPalette::ColorRole role = frame->hasFocus() ? QPalette::Highlight : QPalette::Dark;
    palette.setColor(QPalette::WindowText, QApplication::palette(frame).color(role));
    frame->setPalette(palette);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    // A frame being destroyed loses the focus as a plain widget: left alone.
    auto* frame = qobject_cast<QFrame*>(object);
    // And with the desktop's palette, say a dark theme chosen meanwhile.
    if (frame && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
                  event->type() == QEvent::ApplicationPaletteChange))
      Apply(frame);
    if (frame && event->type() == QEvent::Paint) return PaintFractional(frame);
    return false;
  }

private:
  // At a fractional scale factor the style's one-pixel line may miss the
  // outermost device pixels of the frame, or cover the one it shares with
  // the contents, where the child widgets inside paint over it beside them
  // but not under an edit's last whole line: the line is drawn as filled
  // rectangles instead, which meet the children's own exactly. True when
  // it painted the frame.
  static bool PaintFractional(QFrame* frame) {
    const qreal ratio = frame->devicePixelRatioF();
    if (ratio == std::floor(ratio)) return false;
    const int line = frame->frameWidth();
    QPainter painter(frame);
    painter.fillRect(frame->rect(), frame->palette().color(QPalette::WindowText));
    painter.fillRect(frame->rect().adjusted(line, line, -line, -line),
                     frame->palette().brush(frame->backgroundRole()));
    return true;
  }
};

// Group boxes read as groupings named by their titles.
QAccessibleInterface* GroupBoxAccessible(const QString&, QObject* object) {
  if (auto* box = dynamic_cast<CGroupBox*>(object))
    return new QAccessibleWidget(box, QAccessible::Grouping);
  return nullptr;
}

}  // namespace

CGroupBox::CGroupBox(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
  static const bool installed = (QAccessible::installFactory(GroupBoxAccessible), true);
  (void)installed;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(title);
}

void CGroupBox::setTitle(const QString& title) {
  m_title = title;
  setAccessibleName(title);
  update();
}

void CGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics fm = fontMetrics();
  const int top = fm.height() / 2;
  // An etched line: dark, with a light line inside it.
  const QRect frame = rect().adjusted(0, top, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));
  if (m_title.isEmpty()) return;
  const int indent = fm.averageCharWidth();
  const int pad = std::max(2, fm.averageCharWidth() / 3);
  const QString text =
      fm.elidedText(m_title, Qt::ElideRight, std::max(0, width() - 2 * indent - 2 * pad));
  const QRect title(indent, 0, fm.horizontalAdvance(text) + 2 * pad, fm.height());
  painter.fillRect(title, palette().brush(backgroundRole()));
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(title.adjusted(pad, 0, -pad, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void UseFlatFrame(QFrame* frame) {
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  frame->setLineWidth(1);
  FocusColour::Apply(frame);
  frame->installEventFilter(new FocusColour(frame));
}

void FitTextToBox(QWidget* control, const QRect& box, const QSize& bounds) {
  QRect r = box;
  const int maxWidth = std::max(box.width(), bounds.width() - box.x());
  const int maxHeight = std::max(box.height(), bounds.height() - box.y());
  if (auto* label = qobject_cast<QLabel*>(control)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) {
      label->setGeometry(box);
      return;
    }
    const QFontMetrics fm = label->fontMetrics();
    const int frame = 2 * label->frameWidth() + 2 * label->margin();
    // A box one line high keeps its text on one line while it can.
    bool fitsOneLine = false;
    if (box.height() < 2 * fm.height()) {
      // A mnemonic's '&' is not shown ("&&" shows one).
      QString shown = label->text();
      shown.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
      shown.remove(QLatin1Char('&'));
      shown.replace(QChar(0xFFFF), QLatin1Char('&'));
      const int oneLine = fm.horizontalAdvance(shown) + frame + 1;
      if (oneLine > r.width()) r.setWidth(std::min(oneLine, maxWidth));
      fitsOneLine = oneLine <= r.width();
    }
    // (The label lays out a mnemonic's '&' until it gets its buddy, later.)
    const int needed = !label->wordWrap()
                           ? fm.height() + frame
                           : label->heightForWidth(fitsOneLine ? QWIDGETSIZE_MAX : r.width());
    if (needed > r.height()) r.setHeight(std::min(needed, maxHeight));
  } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
    const QSize hint = control->sizeHint();
    if (hint.width() > r.width()) r.setWidth(std::min(hint.width(), maxWidth));
    if (hint.height() > r.height()) r.setHeight(std::min(hint.height(), maxHeight));
  }
  control->setGeometry(r);
}

void InstallFocusFrameStyle() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  QApplication::setStyle(new FocusFrameStyle(QApplication::style()->name()));
}
