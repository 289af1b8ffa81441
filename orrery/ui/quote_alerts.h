// Telling the user about a quotation file that went missing.
#pragma once

#include <QString>

#include <string>

class CQuoteList;
class QWidget;

// A message when the current quotation file could not be loaded (each file
// once); to standard error while the session ends.
void ShowQuoteFileFailure(QWidget* parent, CQuoteList& quotes);

// A slot's title as the lists show it: marked when its file is missing.
QString QuoteFileTitle(const CQuoteList& quotes, int slot, const std::string& title);
