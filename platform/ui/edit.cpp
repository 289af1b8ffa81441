/*
 * Gives QPlainTextEdit the calls of a classic edit control. Text crosses the boundary as
 * std::string with CR LF line breaks, through ToCrLf and FromCrLf, while positions and line
 * numbers map onto the document's characters and blocks. A byte limit, m_limit, is enforced by way
 * of Fitting on each route typed text takes: keys, input-method commits, and paste and drop.
 * Fitting measures text in its CR LF form. Whole-line mode keeps a bottom viewport margin so no
 * partial line shows, and it is recomputed on each resize and font change.
 */
#include "platform/ui/edit.h"

#include "platform/ui/text.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

#include <algorithm>

CEdit::CEdit(QWidget* parent) : QPlainTextEdit(parent) {}

std::string CEdit::GetWindowText() const { return ToCrLf(DocumentText(*document())); }

void CEdit::SetWindowText(const std::string& text) { setPlainText(FromCrLf(text)); }

// characterCount includes the document's closing paragraph separator, hence the minus one; an
// empty document gives 0.
int CEdit::GetWindowTextLength() const { return std::max(0, document()->characterCount() - 1); }

void CEdit::SetSel(int start, int end, bool noScroll) {
  const int length = GetWindowTextLength();
  // Out-of-range ends, -1 included, clamp to the end of the text, so SetSel(-1, -1) puts the caret
  // at the end and SetSel(0, -1) selects everything.
  if (start < 0 || start > length) start = length;
  if (end < 0 || end > length) end = length;
  QTextCursor cursor(document());
  cursor.setPosition(start);
  // The anchor sits at start and the caret at end, so start greater than end gives a backward
  // selection.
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
  // A negative pos asks for the line holding the start of the selection.
  if (pos < 0) pos = textCursor().selectionStart();
  if (pos > length) pos = length;
  // Lines are text blocks, separated by line breaks, so wrapped visual lines are not counted
  // separately.
  return document()->findBlock(pos).blockNumber();
}

int CEdit::GetLineCount() const { return document()->blockCount(); }

int CEdit::LineIndex(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line);
  return block.isValid() ? block.position() : -1;
}

void CEdit::LineScroll(int lines) {
  QScrollBar* bar = verticalScrollBar();
  // A QPlainTextEdit's vertical scroll bar counts lines, not pixels, so this moves by lines.
  bar->setValue(bar->value() + lines);
}

void CEdit::SetKeepSelection(bool keep) {
  // false changes nothing, so a palette set by an earlier true stays.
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

namespace {

// The height of a line of text in font, as the text layout gives it (whole
// pixels, a little more than the font's own height).
qreal LineHeight(const QFont& font) {
  QTextLayout layout(QStringLiteral("X"), font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  // If the layout yields no line, the font metrics' height is used instead.
  return line.isValid() ? line.height() : QFontMetricsF(font).height();
}

}  // namespace

void CEdit::FitWholeLines() {
  // The viewport ends a document margin under the last whole line.
  const qreal line = LineHeight(document()->defaultFont());
  const qreal margin = document()->documentMargin();
  // The height left for text inside the frame and both document margins.
  const qreal text = height() - 2 * frameWidth() - 2 * margin;
  int spare = 0;
  if (m_wholeLines && line > 0 && text > line)
    spare = static_cast<int>(text - std::floor(text / line) * line + margin);
  if (viewportMargins().bottom() != spare) setViewportMargins(0, 0, 0, spare);
}

QString CEdit::Fitting(const QString& text) const {
  const std::size_t now = ToCrLf(DocumentText(*document())).size();
  const std::size_t selected = ToCrLf(textCursor().selectedText()).size();
  // The selection will be replaced, so its bytes count as free; min keeps the unsigned subtraction
  // from wrapping.
  const std::size_t kept = now - std::min(now, selected);
  // Text already at or past the limit leaves no room.
  std::size_t room = kept < m_limit ? m_limit - kept : 0;
  qsizetype n = 0;
  while (n < text.size()) {
    // A surrogate pair is measured and kept as one character, so a character outside the basic
    // plane is never cut in half.
    const qsizetype length = text[n].isHighSurrogate() && n + 1 < text.size() ? 2 : 1;
    // Measured in CR LF form, so a line break costs two bytes.
    const std::size_t bytes = ToCrLf(text.mid(n, length)).size();
    if (bytes > room) break;
    room -= bytes;
    n += length;
  }
  return text.left(n);
}

void CEdit::keyPressEvent(QKeyEvent* event) {
  // Ctrl shortcuts pass untouched; a Ctrl+V paste reaches insertFromMimeData, which checks the
  // limit itself.
  if (m_limit && !isReadOnly() && !(event->modifiers() & Qt::ControlModifier)) {
    QString typed;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
      typed = QStringLiteral("\n");
    else if (!event->text().isEmpty() && event->text()[0].isPrint())
      typed = event->text();
    // A keystroke is all or nothing: if any part would pass the limit, the key is swallowed with a
    // beep.
    if (!typed.isEmpty() && Fitting(typed).size() < typed.size()) {
      QApplication::beep();
      event->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (m_limit && !isReadOnly() && !commit.isEmpty()) {
    const QString fitting = Fitting(commit);
    if (fitting.size() < commit.size()) {
      QApplication::beep();
      // A copy with the same preedit and attributes but only the fitting part of the commit, so
      // what fits still goes in.
      QInputMethodEvent cut(event->preeditString(), event->attributes());
      cut.setCommitString(fitting, event->replacementStart(), event->replacementLength());
      QPlainTextEdit::inputMethodEvent(&cut);
      return;
    }
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void CEdit::insertFromMimeData(const QMimeData* source) {
  if (!m_limit || !source || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  const QString text = source->text();
  const QString fitting = Fitting(text);
  if (fitting.size() < text.size()) QApplication::beep();
  // insertPlainText replaces the selection, as Fitting assumed when it counted the selection as
  // free room.
  if (!fitting.isEmpty()) insertPlainText(fitting);
}
