#include "platform/ui/single_instance.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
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
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  const auto fd = static_cast<int>(socket.socketDescriptor());
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         size == sizeof peer && peer.uid == getuid();
}

bool InRuntimeDir() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(runtime).isDir();
}

QString PrivateDir() {
  return QDir(QDir::tempPath()).filePath(QStringLiteral("lumen-almanac-%1").arg(getuid()));
}
}  // namespace

CSingleInstance::CSingleInstance(const QString& title, QObject* parent)
    : QObject(parent), m_path(SocketPath(title)) {}

CSingleInstance::~CSingleInstance() {
  if (m_server) m_server->close();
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

bool CSingleInstance::IsListening() const { return m_server && m_server->isListening(); }

bool CSingleInstance::Knock() {
  QLocalSocket socket;
  socket.connectToServer(m_path);
  if (!socket.waitForConnected(kWaitMs)) return false;
  // Another user's listener is told nothing and hands nothing over.
  if (!PeerIsThisUser(socket)) {
    socket.abort();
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
  socket.write(message + '\n');
  socket.waitForBytesWritten(kWaitMs);
  socket.disconnectFromServer();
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
  // Two starts at the same moment take turns here.
  QLockFile lock(m_path + QStringLiteral(".lock"));
  lock.setStaleLockTime(10000);
  lock.tryLock(5000);
  if (Knock()) return false;
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::Accept);
  if (m_server->listen(m_path)) return true;
  // Nobody answered: the socket was left behind by an instance that ended.
  // Should listening still fail, this start runs on its own all the same.
  // Another user's socket in $XDG_RUNTIME_DIR is left where it is.
  if (m_foreign && InRuntimeDir()) return true;
  QLocalServer::removeServer(m_path);
  m_server->listen(m_path);
  return true;
}

void CSingleInstance::Accept() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(*socket)) {  // another user may not bring this one forward
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Heard once whole: at its empty line, or when the knocker hangs up.
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    auto read = [this, socket, buffer, done](bool end) {
      if (*done) return;
      *buffer += socket->read(kMaxMessage - buffer->size());
      if (!end && !buffer->contains("\n\n") && buffer->size() < kMaxMessage) return;
      *done = true;
      Heard(*buffer);
    };
    connect(socket, &QLocalSocket::readyRead, this, [read] { read(false); });
    connect(socket, &QLocalSocket::readChannelFinished, this, [read] { read(true); });
    if (socket->bytesAvailable() > 0) read(false);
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
