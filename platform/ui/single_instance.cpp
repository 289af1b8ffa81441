#include "platform/ui/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kActivate[] = "activate\n";
const int kWaitMs = 2000;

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
  socket.write(kActivate);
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
    auto read = [this, socket] {
      if (socket->readAll().contains("activate") && onActivate) onActivate();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0) read();
  }
}
