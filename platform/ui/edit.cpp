#include "platform/ui/edit.h"

#include "platform/ui/text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include <algorithm>

CEdit::CEdit(QWidget* parent) : QPlainTextEdit(parent) {}

std::string CEdit::GetWindowText() const { return ToCrLf(DocumentText(*document())); }

void CEdit::SetWindowText(const std::string& text) { setPlainText(FromCrLf(text)); }

int CEdit::GetWindowTextLength() const { return std::max(0, document()->characterCount() - 1); }

void CEdit::SetSel(int start, int end, bool noScroll) {
  const int length = GetWindowTextLength();
  if (start < 0 || start > length) start = length;
  if (end < 0 || end > length) end = length;
  QTextCursor cursor(document());
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  if (!noScroll) ensureCursorVisible();
}

void CEdit::GetSel(int& start, int& end) const {
  const QTextCursor cursor = textCursor();
  start = cursor.selectionStart();
  end = cursor.selectionEnd();
}

void CEdit::ReplaceSel(const std::string& text) {
  QTextCursor cursor = textCursor();
  cursor.insertText(FromCrLf(text));
  setTextCursor(cursor);
}

int CEdit::LineFromChar(int pos) const {
  const int length = GetWindowTextLength();
  if (pos < 0) pos = textCursor().selectionStart();
  if (pos > length) pos = length;
  return document()->findBlock(pos).blockNumber();
}

int CEdit::GetLineCount() const { return document()->blockCount(); }

int CEdit::LineIndex(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line);
  return block.isValid() ? block.position() : -1;
}

void CEdit::LineScroll(int lines) {
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + lines);
}

void CEdit::SetKeepSelection(bool keep) {
  if (!keep) return;
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
}

void CEdit::SetWholeLines(bool whole) {
  m_wholeLines = whole;
  // The blank space under the viewport looks like the rest of the box.
  setBackgroundRole(whole ? QPalette::Base : QPalette::Window);
  setForegroundRole(QPalette::WindowText);  // the frame's colour stays its own
  setAutoFillBackground(whole);
  FitWholeLines();
}

void CEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  FitWholeLines();
}

void CEdit::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitWholeLines();
}

void CEdit::FitWholeLines() {
  // Lines are as high as the font's ascent and descent, without leading;
  // the viewport ends a document margin under the last whole line.
  const qreal line = QFontMetricsF(font()).height();
  const qreal margin = document()->documentMargin();
  const qreal text = height() - 2 * frameWidth() - 2 * margin;
  int spare = 0;
  if (m_wholeLines && line > 0 && text > line)
    spare = static_cast<int>(text - std::floor(text / line) * line + margin);
  if (viewportMargins().bottom() != spare) setViewportMargins(0, 0, 0, spare);
}
