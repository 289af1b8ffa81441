/*
 * Keeps a position clamped to a range and writes it into an optional buddy line edit, which is
 * also where GetPos reads it back from, so text typed into the buddy becomes the position. The two
 * arrow buttons and the Up and Down keys all go through Step, which calls onScroll only when the
 * value really changed; releasing either arrow calls onClick. The control takes focus while its
 * arrows do not, and it shows focus by painting a highlight in a margin it opens around them.
 */
#include "platform/ui/spin_button.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CSpinButton::CSpinButton(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton* b : {m_up, m_down}) {
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    layout->addWidget(b);
  }
  m_up->setAccessibleName(QStringLiteral("Up"));
  m_down->setAccessibleName(QStringLiteral("Down"));
  m_up->setArrowType(Qt::UpArrow);
  m_down->setArrowType(Qt::DownArrow);
  connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
  for (QToolButton* b : {m_up, m_down})
    connect(b, &QToolButton::released, this, [this] {
      if (onClick) onClick();
    });
}

void CSpinButton::SetRange(int minimum, int maximum) {
  m_min = minimum;
  m_max = maximum;
}

void CSpinButton::GetRange(int& minimum, int& maximum) const {
  minimum = m_min;
  maximum = m_max;
}

void CSpinButton::SetPos(int pos) {
  // The bounds may come in either order: after SetRange(10, 0), SetPos(15) gives 10 and SetPos(-3)
  // gives 0.
  m_pos = std::clamp(pos, std::min(m_min, m_max), std::max(m_min, m_max));
  if (m_buddy) m_buddy->setText(QString::number(m_pos));
}

int CSpinButton::GetPos() const {
  if (m_buddy) {
    bool ok = false;
    // Text that is not an integer, such as "" or "12a", falls back to the last position that was
    // set.
    const int value = m_buddy->text().toInt(&ok);
    if (ok) return value;
  }
  return m_pos;
}

void CSpinButton::Step(int delta) {
  const int before = GetPos();
  SetPos(before + delta);
  // Compared with the value from before the step, so a step held back by the clamp stays silent:
  // 100 + 1 in the range 0..100 stays 100 and does not call onScroll.
  if (m_pos != before && onScroll) onScroll();
}

void CSpinButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    Step(1);
  } else if (event->key() == Qt::Key_Down) {
    Step(-1);
  } else {
    QWidget::keyPressEvent(event);
  }
}

// The arrows take no focus: a frame round them shows the control's.
void CSpinButton::focusInEvent(QFocusEvent* event) {
  layout()->setContentsMargins(2, 2, 2, 2);
  QWidget::focusInEvent(event);
  update();
}

void CSpinButton::focusOutEvent(QFocusEvent* event) {
  layout()->setContentsMargins(0, 0, 0, 0);
  QWidget::focusOutEvent(event);
  update();
}

void CSpinButton::paintEvent(QPaintEvent*) {
  // With focus, the highlight fills the whole widget, and the arrows cover all of it except the
  // 2-pixel margin that focusInEvent opened.
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Highlight));
}
