// Saving what the user confirmed at the moment it is confirmed, telling a
// failure in the window that caused it with Retry. What is not saved stays
// in memory, and the program tries again when it closes. While the session
// ends nothing is asked: a failure goes to standard error.
#pragma once

class CLocationStore;
class CNoteStore;
class CReportDoc;
class QWidget;

// The notes' changes. A failure offers Retry, another personal directory
// ("&Choose Directory...") and Cancel; atExit words Cancel as ending without
// them. Notes files kept aside are told. True when all are saved.
bool SaveNotesNow(QWidget* parent, CNoteStore& store, bool atExit = false);

// The report options, first name, quotation list and notes folder's path.
bool SaveSettingsNow(QWidget* parent, CReportDoc& doc);

// The places set and not saved.
bool SavePlacesNow(QWidget* parent, CLocationStore& places);
