/*
 * Converts text between the core's UTF-8, CR LF strings and Qt's UTF-16, LF strings, and reads a
 * text document's raw text back with its line breaks as LF.
 */
#include "platform/ui/text.h"

#include <QTextDocument>

QString ToQ(const std::string& text) {
  // The size is passed explicitly, so embedded NUL bytes are kept rather than ending the text.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQ(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString FromCrLf(const std::string& text) {
  QString q = ToQ(text);
  q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // CR LF is replaced first so that "a\r\nb" yields a single break; only a CR that is still left
  // after that is turned into LF.
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return q;
}

std::string ToCrLf(const QString& text) {
  QString q = text;
  q.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  q.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return FromQ(q);
}

QString DocumentText(const QTextDocument& document) {
  QString text = document.toRawText();
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    // toRawText keeps block and line separators as special characters; each of these, and the
    // other two code points listed, becomes LF, and every other character is kept as it is.
    if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1)
      c = QLatin1Char('\n');
  }
  return text;
}
