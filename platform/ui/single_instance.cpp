#include "platform/ui/single_instance.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// "activate", then NAME=value lines, then an empty line. An older start
// sends "activate" alone and hangs up. A file handed over is a FILE= line,
// percent-encoded.
const char kActivate[] = "activate\n";
const char kTokenName[] = "XDG_ACTIVATION_TOKEN";
const char kStartupIdName[] = "DESKTOP_STARTUP_ID";
const char kFileName[] = "FILE";
const int kWaitMs = 2000;
const int kMaxToken = 1024;
const int kMaxFileToken = 4096;
const int kMaxMessage = 8192;

bool UsableToken(const QByteArray& token, int maxSize = kMaxToken) {
  if (token.isEmpty() || token.size() > maxSize) return false;
  for (const char c : token)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

// The value of NAME=value among the message's lines, when usable.
QString TokenIn(const QByteArray& message, const char* name, int maxSize = kMaxToken) {
  const QByteArray prefix = QByteArray(name) + '=';
  for (const QByteArray& line : message.split('\n'))
    if (line.startsWith(prefix) && UsableToken(line.mid(prefix.size()), maxSize))
      return QString::fromLatin1(line.mid(prefix.size()));
  return {};
}

// Whether the other end of a connected local socket runs as this user.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         size == sizeof peer && peer.uid == getuid();
}

// The address of path, or false when it does not fit.
bool Address(const QByteArray& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
  return true;
}

// A local socket of this process (the plain system calls: Qt Network, with
// the ten libraries it loads, would be loaded for this alone).
int LocalSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// Sends all of data before the deadline; false when the peer or time fails.
bool SendAll(int fd, const QByteArray& data, int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  qsizetype sent = 0;
  while (sent < data.size()) {
    const ssize_t n =
        send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLOUT, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
  }
  return true;
}

// One knock being heard: read as it arrives, heard once whole (at its empty
// line, when the knocker hangs up, or at the size limit).
class CKnock : public QObject {
public:
  CKnock(int fd, std::function<void(const QByteArray&)> heard, QObject* parent)
      : QObject(parent), m_fd(fd), m_heard(std::move(heard)) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &CKnock::Read);
  }
  ~CKnock() override { close(m_fd); }

  void Read() {
    char chunk[512];
    for (;;) {
      const qsizetype room = kMaxMessage - m_buffer.size();
      const ssize_t n = room > 0 ? recv(m_fd, chunk, std::min<size_t>(sizeof chunk, room), 0) : 0;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && !m_buffer.contains("\n\n")) return;
      if (n > 0) {
        m_buffer.append(chunk, n);
        if (!m_buffer.contains("\n\n") && m_buffer.size() < kMaxMessage) continue;
      }
      break;  // whole, ended, or failed
    }
    const QByteArray message = m_buffer;
    deleteLater();
    m_heard(message);
  }

private:
  int m_fd;
  std::function<void(const QByteArray&)> m_heard;
  QByteArray m_buffer;
};

bool InRuntimeDir() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(runtime).isDir();
}

QString PrivateDir() {
  return QDir(QDir::tempPath()).filePath(QStringLiteral("lumen-almanac-%1").arg(getuid()));
}
// An exclusive lock on a file of the socket's folder while it lives, once
// it is had (waiting up to five seconds; without it, the start goes on).
class TurnLock {
public:
  explicit TurnLock(const QByteArray& path)
      : m_fd(open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    for (int tries = 0; m_fd >= 0 && tries < 500; ++tries) {
      if (flock(m_fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
      usleep(10000);
    }
  }
  ~TurnLock() {
    if (m_fd >= 0) close(m_fd);
  }
  TurnLock(const TurnLock&) = delete;
  TurnLock& operator=(const TurnLock&) = delete;

private:
  int m_fd;
};

}  // namespace

CSingleInstance::CSingleInstance(const QString& title, QObject* parent)
    : QObject(parent), m_path(SocketPath(title)) {}

CSingleInstance::~CSingleInstance() {
  if (m_listener < 0) return;
  close(m_listener);
  unlink(QFile::encodeName(m_path).constData());
}

QString CSingleInstance::SocketPath(const QString& title) {
  if (InRuntimeDir()) return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(title);
  const QString dir = PrivateDir();
  // Made here whatever the umask; checked before use.
  if (mkdir(QFile::encodeName(dir).constData(), 0700) == 0)
    chmod(QFile::encodeName(dir).constData(), 0700);
  return QDir(dir).filePath(title);
}

QString CSingleInstance::FolderProblem(const QString& dir) {
  struct stat st {};
  if (lstat(QFile::encodeName(dir).constData(), &st) != 0)
    return QString::fromLocal8Bit(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return QStringLiteral("it is a link");
  if (!S_ISDIR(st.st_mode)) return QStringLiteral("it is not a folder");
  if (st.st_uid != getuid()) return QStringLiteral("it belongs to another user");
  if ((st.st_mode & 07777) != 0700) return QStringLiteral("others may use it (not mode 0700)");
  return {};
}

bool CSingleInstance::IsListening() const { return m_listener >= 0; }

bool CSingleInstance::Knock() {
  sockaddr_un address;
  if (!Address(QFile::encodeName(m_path), &address)) return false;
  const int fd = LocalSocket();
  if (fd < 0) return false;
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc != 0 && errno == EAGAIN) {  // the listener's queue is full: wait for room
    pollfd p{fd, POLLOUT, 0};
    rc = poll(&p, 1, kWaitMs) == 1
             ? ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)
             : -1;
  }
  if (rc != 0) {
    close(fd);
    return false;
  }
  // Another user's listener is told nothing and hands nothing over.
  if (!PeerIsThisUser(fd)) {
    close(fd);
    std::fprintf(stderr, "%s: another user listens at '%s'; this one runs on its own\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(m_path));
    m_foreign = true;
    return false;
  }
  QByteArray message = kActivate;
  for (const char* name : {kTokenName, kStartupIdName}) {
    const QByteArray value = qgetenv(name);
    if (UsableToken(value)) message += QByteArray(name) + '=' + value + '\n';
  }
  if (!m_handOver.isEmpty()) message += QByteArray(kFileName) + '=' + EncodedFile() + '\n';
  SendAll(fd, message + '\n', kWaitMs);
  close(fd);
  return true;
}

bool CSingleInstance::Listen(bool replace) {
  // Made in a private folder and moved into place, so that it is never
  // there with wider permissions than this user's.
  const QByteArray path = QFile::encodeName(m_path);
  QByteArray dir = path + ".XXXXXX";
  if (!mkdtemp(dir.data())) return false;
  const QByteArray made = dir + "/s";
  sockaddr_un address;
  const int fd = LocalSocket();
  bool ok = fd >= 0 && Address(made, &address) &&
            bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            chmod(made.constData(), 0600) == 0 && listen(fd, 16) == 0;
  if (ok && replace) ok = rename(made.constData(), path.constData()) == 0;
  if (ok && !replace) {
    // Never over what is there: link fails on an existing name.
    ok = link(made.constData(), path.constData()) == 0;
  }
  unlink(made.constData());
  rmdir(dir.constData());
  if (!ok) {
    if (fd >= 0) close(fd);
    return false;
  }
  m_listener = fd;
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &CSingleInstance::Accept);
  return true;
}

bool CSingleInstance::Claim() {
  if (IsListening()) return true;
  if (!InRuntimeDir()) {
    const QString dir = QFileInfo(m_path).path();
    if (const QString problem = FolderProblem(dir); !problem.isEmpty()) {
      std::fprintf(stderr, "%s: the folder '%s' cannot be trusted (%s); this one runs on its own\n",
                   qPrintable(QCoreApplication::applicationName()), qPrintable(dir),
                   qPrintable(problem));
      return true;
    }
  }
  // Two starts at the same moment take turns here, for up to five seconds.
  // The lock ends with its holder, so none is ever left stale; it writes
  // nothing (a lock file that is written must be synced to the disk first).
  TurnLock lock(QFile::encodeName(m_path + QStringLiteral(".lock")));
  if (Knock()) return false;
  if (Listen(false)) return true;
  // Nobody answered: the socket was left behind by an instance that ended.
  // Should listening still fail, this start runs on its own all the same.
  // Another user's socket in $XDG_RUNTIME_DIR is left where it is.
  if (m_foreign && InRuntimeDir()) return true;
  Listen(true);
  return true;
}

void CSingleInstance::Accept() {
  for (;;) {
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!PeerIsThisUser(fd)) {  // another user may not bring this one forward
      close(fd);
      continue;
    }
    auto* knock = new CKnock(
        fd, [this](const QByteArray& message) { Heard(message); }, this);
    knock->Read();
  }
}

void CSingleInstance::Heard(const QByteArray& message) {
  if (!message.startsWith("activate")) return;
  m_token = TokenIn(message, kTokenName);
  m_startupId = TokenIn(message, kStartupIdName);
  m_file = QFile::decodeName(
      QByteArray::fromPercentEncoding(TokenIn(message, kFileName, kMaxFileToken).toLatin1()));
  if (onActivate) onActivate();
  m_token.clear();
  m_startupId.clear();
  m_file.clear();
}

QByteArray CSingleInstance::EncodedFile() const {
  return QFile::encodeName(m_handOver).toPercentEncoding();
}

bool CSingleInstance::SetHandOver(const QString& file) {
  m_handOver = file;
  if (file.isEmpty() || EncodedFile().size() <= kMaxFileToken) return true;
  m_handOver.clear();
  return false;
}

void CSingleInstance::BringToFront(QWidget* window, const QString& token) {
  if (!window) return;
  if (window->isMinimized() || window->isHidden()) window->showNormal();
  window->raise();
  // Qt's Wayland plugin takes the token from the environment at the
  // activation request (a compositor without xdg-activation leaves it
  // there: it must not reach the programs started later). X11 activates as
  // before.
  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  if (wayland && !token.isEmpty()) qputenv(kTokenName, token.toLatin1());
  window->activateWindow();
  if (wayland) qunsetenv(kTokenName);
}
