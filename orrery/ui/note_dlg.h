// The Notes For The Day dialog: the dated notes, the annual notes and the
// remind flag of one day, with moves to other days within 364 days of the
// start date. It opens at its template's size and may grow: the two notes
// boxes take the room.
#pragma once

#include "platform/datetime.h"
#include "platform/ui/dialog.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class CNoteStore;
class CSpinButton;

class CNoteDlg : public CDialog {
  Q_OBJECT
public:
  explicit CNoteDlg(QWidget* parent = nullptr);

  // The notes shown, from the store's date on; set before the dialog is
  // created. Not owned.
  void SetStore(CNoteStore* store) { m_store = store; }

  int GetDayOffset() const { return m_dayOffset; }
  CSpinButton* GetSpin() const;
  // Greys the moves that would leave the spin control's range.
  void PrepareMenu(CMenu& menu);

  bool OnInitDialog() override;
  bool OnCommand(unsigned id) override;
  bool OnContextMenu(QWidget* w, const QPoint& pos) override;
  void OnInitMenuPopup(CMenu& menu) override;
  // Stores the day shown and saves the notes, then ends the dialog with
  // IDOK. A failed save is told here, with Retry.
  void OnOK() override;
  // Esc and the close box: with typing on the day shown that is not stored,
  // asks whether to save it (Save, Discard, Cancel); otherwise ends at once.
  void OnCancel() override;
  // What was typed is kept, as at Close.
  void OnEndSession() override { OnOK(); }
  // The controls show something else than the store holds for the day.
  bool HasUnstoredTyping();

  // Stores the day being left, applies a move, shows the new day. command is
  // one of the menu moves, or 0 when the spin control has already moved.
  void ShowDay(unsigned command);

protected:
  // Up, Down, Page Up and Page Down outside the notes boxes move a day or a
  // week, as the up-down control's arrow keys do.
  bool eventFilter(QObject* object, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  bool StepByKey(int key);
  void ReadText(int id, QString& shown, std::string& text);
  QString ShowText(int id, const std::string& text);
  void ReadControls();
  void ShowFields();
  void LoadDay();
  void StoreDay();
  void Layout();

  CNoteStore* m_store = nullptr;
  std::string m_annualText;
  std::string m_datedText;
  std::string m_caption;
  QString m_shownAnnual;  // the texts as last shown in, or read from, the edits
  QString m_shownDated;
  int m_dayOffset = 0;
  int m_remind = 0;
  CDateTime m_startDate;
  std::vector<std::pair<QPointer<QWidget>, QRect>> m_placed;  // the controls at the template size
};
