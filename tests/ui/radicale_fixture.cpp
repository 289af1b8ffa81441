/*
 * Runs a Radicale server as a python3 child over a state folder in m_serverDir, takes the first
 * line it prints as url, and then drives it with one-line commands on its standard input, each of
 * which must be answered by a line reading done. Lumen runs the lumen program against it, and
 * SetUpAccount registers the account through that program. Children lists unreaped child processes
 * from /proc, leaving out the server. The destructor ends the server by closing its input.
 */
#include "tests/ui/radicale_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>

RadicaleTest::RadicaleTest() {
  m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_server.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral(RADICALE_SERVER), QString::fromStdString(m_serverDir.file("server"))});
  QDeadlineTimer deadline(30000);
  while (!m_server.canReadLine()) {
    // Once the 30 s deadline has passed, remainingTime is 0, so the wait fails at once and the
    // constructor gives up with url left empty instead of spinning.
    if (!m_server.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      ADD_FAILURE() << "radicale did not start";
      return;
    }
  }
  url = QString::fromUtf8(m_server.readLine()).trimmed();
}

RadicaleTest::~RadicaleTest() {
  m_server.closeWriteChannel();
  // The server gets 15 s to leave after its input closes before it is killed; the last wait reaps
  // it either way.
  if (!m_server.waitForFinished(15000)) m_server.kill();
  m_server.waitForFinished();
}

void RadicaleTest::Command(const QByteArray& line) {
  m_server.write(line + '\n');
  // The answer's line, however the pipe cuts it.
  QDeadlineTimer deadline(20000);
  while (!m_server.canReadLine())
    ASSERT_TRUE(m_server.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        << line.toStdString();
  EXPECT_EQ(m_server.readLine().trimmed(), "done") << line.toStdString();
}

void RadicaleTest::Put(const std::string& day, const std::string& summary) {
  Command(QByteArray::fromStdString("put " + day + " " + summary));
}

void RadicaleTest::StopServer() { Command("stop"); }

int RadicaleTest::Lumen(const QStringList& arguments, const QByteArray& input, QByteArray* out) {
  QProcess lumen;
  lumen.start(QStringLiteral(LUMEN_PROGRAM), arguments);
  lumen.write(input);
  lumen.closeWriteChannel();
  EXPECT_TRUE(lumen.waitForFinished(30000));
  if (out) *out = lumen.readAllStandardOutput() + lumen.readAllStandardError();
  // A crash or kill gives -1, so callers can tell it apart from an exit code the program returns
  // itself.
  return lumen.exitStatus() == QProcess::NormalExit ? lumen.exitCode() : -1;
}

void RadicaleTest::SetUpAccount() {
  QByteArray out;
  // The password holds a space, so it is single-quoted and the shell's printf prints it as one
  // line for lumen to read.
  ASSERT_EQ(Lumen({"sync", "setup", url, "--user", kUser, "--password-command",
                   QStringLiteral("printf '%s\\n' '%1'").arg(kPassword)},
                  {}, &out),
            0)
      << out.toStdString();
}

std::vector<int> RadicaleTest::Children() const {
  std::vector<int> pids;
  for (const QString& task :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file(QStringLiteral("/proc/self/task/%1/children").arg(task));
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& pid : file.readAll().split(' '))
      if (!pid.trimmed().isEmpty()) pids.push_back(pid.trimmed().toInt());
  }
  // The server's process is the test's own.
  std::erase(pids, static_cast<int>(m_server.processId()));
  return pids;
}

bool RadicaleTest::AnyFileHolds(const std::string& folder, const std::string& bytes) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() &&
        ReadFileBytes(entry.path().string()).find(bytes) != std::string::npos)
      return true;
  return false;
}
