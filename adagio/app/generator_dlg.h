// Adagio's window: the Name box of recent sources, the status box, and the
// New, Edit, Generate and Credits commands, with the window's own menu for
// choosing the editor and the About box.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/system_menu.h"

#include <functional>
#include <string>

class QComboBox;

class CGeneratorDlg : public CDialog {
  Q_OBJECT
public:
  static constexpr const char* kNewTitle = "Select New or Existing Source File";
  static constexpr const char* kSourceFilter =
      "Quotation Source (*.txt)|*.txt|All files (*.*)|*.*||";
  static constexpr const char* kEditorTitle = "Select your word processor";
  static constexpr const char* kDefaultEditor = "Default - probably NotePad";

  explicit CGeneratorDlg(QWidget* parent = nullptr);
  ~CGeneratorDlg() override;

  // Enables the buttons and fills the status box for the selected source.
  void UpdateState();
  void OnNew();
  void OnEdit();
  void OnGenerate();
  void OnCredits();
  // Asks for the editor program and keeps it; false when cancelled.
  bool OnChooseEditor();
  // Restores the window if minimised and brings it to the front, with a
  // later start's activation token, if any.
  void BringToFront(const QString& token = {});

  QComboBox* GetNameBox() const;
  const std::string& GetStatusText() const { return m_status; }
  const std::string& GetEditorPath() const { return m_editor; }
  CMenu* GetSystemMenu() { return m_systemMenu.GetMenu(); }
  void ShowSystemMenu() { m_systemMenu.Show(); }

  // What the About box shows for the editor: its file name, or the default.
  static std::string EditorDisplayName(const std::string& editorPath);
  // path in double quotes, as one parameter of a command line.
  static std::string QuoteParameter(const std::string& path);

  // Starting the editor: file is the program or document, parameters its
  // command line. Tests replace it.
  using ShellOpen = std::function<bool(const std::string& file, const std::string& parameters)>;
  static void SetShellOpenForTesting(ShellOpen open);

  bool OnInitDialog() override;
  bool OnCommand(unsigned id) override;
  bool OnControlNotify(int id, unsigned code) override;
  void OnSysCommand(unsigned id) override;
  bool OnContextMenu(QWidget* w, const QPoint& pos) override;

protected:
  bool event(QEvent* event) override;

private:
  void ShowStatus(const std::string& text);
  void EnableControl(int id, bool enable);

  std::string m_status;
  std::string m_editor;
  bool m_sourceExists = false;  // of the selected source, at the last UpdateState
  CSystemMenu m_systemMenu;
};
