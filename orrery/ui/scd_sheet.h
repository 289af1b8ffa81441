// Orrery's main window: a modeless property sheet of five tabs under a band
// with the date line, the window's system menu and the "?" button.
#pragma once

#include "orrery/ui/date_page.h"
#include "orrery/ui/info_page.h"
#include "orrery/ui/map_page.h"
#include "orrery/ui/option_page.h"
#include "orrery/ui/report_page.h"
#include "platform/ui/property_sheet.h"

#include <QFont>

#include <string>

class CLocationStore;
class CReportDoc;
class QLabel;

class CScdSheet : public CPropertySheet {
  Q_OBJECT
public:
  // Builds the pages and creates the window, hidden.
  CScdSheet();
  ~CScdSheet() override;

  // False when the window refused creation (no timer).
  bool IsCreated() const { return m_created; }

  // Sets the text only when it differs, byte for byte; returns whether it did.
  bool SetDateLine(const std::string& text);
  std::string GetDateLine() const;
  void SetPlaces(CLocationStore* places);
  void SetDocument(CReportDoc* doc);
  CReportDoc* GetDocument() const { return m_doc; }

  // Applies the placement saved in "WindowPos"; false when there is none, the
  // size changed or the rectangle is off the screen. Where the program does
  // not place windows (Wayland) only the show state is applied and saved,
  // whatever the rectangle.
  bool RestorePosition();
  bool SavePosition();
  // Asks for a new notes folder, opening at the current one; offers to move
  // the notes files into a folder that has none.
  void ChoosePersonalDirectory();
  // Shows the notes again after they changed under the pages (another
  // writer, another folder).
  void RefreshNotesViews();
  // Tells what went wrong with the files since the last call: notes files
  // that cannot be read (offering to recover a damaged one) or were kept
  // aside, a quotation file that cannot be loaded. Start-up and the timer
  // call it while no other window is modal.
  void ShowNotices();
  void ShowAbout();
  // The Calendar Account dialog; accountChanged when it ends with OK.
  void ShowAccount();

  CReportPage& GetReportPage() { return m_reportPage; }
  CDatePage& GetDatePage() { return m_datePage; }
  CMapPage& GetMapPage() { return m_mapPage; }
  COptionPage& GetOptionPage() { return m_optionPage; }
  CInfoPage& GetInfoPage() { return m_infoPage; }
  QLabel* GetDateLineControl() const { return m_dateLine; }

  bool Create() override;
  bool OnCreate() override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void PostNcDestroy() override;
  void OnSysCommand(unsigned id) override;
  bool OnCommand(unsigned id) override;
  bool OnContextMenu(QWidget* w, const QPoint& pos) override;
  void OnTimer(unsigned id) override;

signals:
  void notesDirectoryChanged();
  // The user's notes changes were saved (notes dialog, import).
  void notesSaved();
  void accountChanged();

public:
  // Creation fails as when no timer is available (tests).
  static void FailTimerForTesting(bool fail);

private:
  QLabel* m_dateLine = nullptr;
  QFont m_dateFont;  // the band's face at its full size
  CReportPage m_reportPage;
  CDatePage m_datePage;
  CMapPage m_mapPage;
  COptionPage m_optionPage;
  CInfoPage m_infoPage;
  CReportDoc* m_doc = nullptr;
  CLocationStore* m_places = nullptr;
  bool m_created = false;
};
