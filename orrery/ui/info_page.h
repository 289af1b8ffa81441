// The Info tab: the program's picture, a short text about it, More Info,
// and how the last calendar sync went.
#pragma once

#include "orrery/ui/scd_page.h"

#include <QString>

class CInfoPage : public CScdPage {
  Q_OBJECT
public:
  explicit CInfoPage(QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool OnCommand(unsigned id) override;

  // How the last calendar sync went, with lumen's words as the tooltip and
  // accessible description; kept until the page is made.
  void SetSyncStatus(const QString& status, const QString& detail);
  QString GetSyncStatus() const { return m_syncStatus; }

private:
  void ShowSyncStatus();

  QString m_syncStatus;
  QString m_syncDetail;
};
