// One running instance per user: the first start listens on a local socket
// named after its window title; a later start finds it there, asks it to
// come to the front and ends. Only a listener of the same user is asked,
// and only a knock from the same user is answered (the peer's credentials
// of the socket); another user's listener at the path makes this start run
// on its own. The knock carries the later start's XDG_ACTIVATION_TOKEN and
// DESKTOP_STARTUP_ID, with which a compositor lets the first window come
// forward, and the file the later start was given to open, if any.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

class CSingleInstance : public QObject {
  Q_OBJECT
public:
  explicit CSingleInstance(const QString& title, QObject* parent = nullptr);
  ~CSingleInstance() override;

  // The socket's full path: in $XDG_RUNTIME_DIR, else in the private
  // folder "lumen-almanac-<uid>" of the temporary folder (made 0700 when
  // missing).
  static QString SocketPath(const QString& title);
  // Why the private folder may not be used, or "": it must be a folder (not
  // a link) of this user that no one else may enter, read or write.
  static QString FolderProblem(const QString& dir);

  // True when this is the first instance: it now listens (unless the socket
  // cannot be made, or its folder is not private: then it runs on its own,
  // and says why on standard error), and onActivate runs whenever a later
  // start knocks. False when another instance of this user runs; it has been
  // asked to come to the front.
  bool Claim();
  bool IsListening() const;

  std::function<void()> onActivate;
  // The tokens of the start that knocked, while onActivate runs: printable
  // ASCII of at most 1024 characters, else "".
  QString ActivationToken() const { return m_token; }
  QString StartupId() const { return m_startupId; }
  // The file the start that knocked hands over (an absolute path), while
  // onActivate runs; else "".
  QString HandedFile() const { return m_file; }
  // Before Claim: the file a knock hands to the first instance. False (and
  // nothing is handed) when its path is too long for the message.
  bool SetHandOver(const QString& file);

  // Brings a window to the front: shown, raised and activated, on Wayland
  // with the activation token (Qt hands XDG_ACTIVATION_TOKEN to the
  // compositor's xdg-activation).
  static void BringToFront(QWidget* window, const QString& token);

private:
  bool Knock();
  // Listens at the path: over what lies there when replace, else only when
  // nothing does.
  bool Listen(bool replace);
  void Accept();
  void Heard(const QByteArray& message);

  QString m_path;
  int m_listener = -1;
  bool m_foreign = false;  // another user's listener answered at the path
  QByteArray EncodedFile() const;

  QString m_token;
  QString m_startupId;
  QString m_file;
  QString m_handOver;
};
