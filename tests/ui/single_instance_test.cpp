// One instance per user, and only per user: another user's listener at the
// socket's path is never handed the start, nor is another user's knock
// answered.
#include "platform/ui/single_instance.h"
#include "tests/support/temp_dir.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("lumen-almanac-probe");

// An environment variable set for the test's lifetime.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    m_had = std::getenv(name) != nullptr;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }

private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

struct ProbeResult {
  int status = -1;
  std::string out;
};

// Runs the probe as uid (and its group); without XDG_RUNTIME_DIR unless one
// is given, with TMPDIR set to tmp.
ProbeResult RunProbe(uid_t uid, const std::vector<std::string>& args, const std::string& tmp,
                     const std::string& runtime = {}) {
  TempDir out;
  chmod(out.path().c_str(), 0777);
  const std::string outFile = out.file("out");
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(fd, 1);
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(126);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (runtime.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(INSTANCE_PROBE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(INSTANCE_PROBE, argv.data());
    _exit(127);
  }
  ProbeResult r;
  int status = 0;
  // The probe may knock at a listener of this process: serve it meanwhile.
  EXPECT_TRUE(QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000));
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = ReadFileBytes(outFile);
  return r;
}

TEST(SingleInstance, OnlyAPrivateFolderOfTheUserIsUsed) {
  TempDir tmp;
  ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmpDir("TMPDIR", tmp.path().c_str());
  const QString path = CSingleInstance::SocketPath(kTitle);
  const std::string dir = tmp.file("lumen-almanac-" + std::to_string(getuid()));
  EXPECT_EQ(path.toStdString(), dir + "/" + kTitle.toStdString());
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(CSingleInstance::FolderProblem(QString::fromStdString(dir)), QString());

  std::filesystem::create_symlink(dir, tmp.file("link"));
  const struct {
    std::string path;
    std::function<void()> make;
    const char* problem;
  } cases[] = {
      {dir, [&] { chmod(dir.c_str(), 0755); }, "others may use it"},
      {dir, [&] { chmod(dir.c_str(), 0701); }, "others may use it"},
      {tmp.file("link"), [&] { chmod(dir.c_str(), 0700); }, "it is a link"},
      {tmp.file("file"), [&] { WriteFileBytes(tmp.file("file"), ""); }, "it is not a folder"},
      {tmp.file("none"), [] {}, "No such file"},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_TRUE(CSingleInstance::FolderProblem(QString::fromStdString(c.path)).contains(c.problem))
        << c.path << " " << c.problem;
  }
  // Not private: this start runs on its own, and never exits for it.
  chmod(dir.c_str(), 0777);
  CSingleInstance first(kTitle);
  EXPECT_TRUE(first.Claim());
  EXPECT_FALSE(first.IsListening());
  chmod(dir.c_str(), 0700);
  CSingleInstance again(kTitle);
  EXPECT_TRUE(again.Claim());
  EXPECT_TRUE(again.IsListening());
  CSingleInstance second(kTitle);
  EXPECT_FALSE(second.Claim());
}

// As root: the folder and socket "nobody" would use are squatted by root.
TEST(SingleInstance, AnotherUsersListenerIsNeverHandedTheStart) {
  const passwd* pw = getpwnam("nobody");
  if (getuid() != 0 || !pw) GTEST_SKIP() << "needs root and the user nobody";
  const uid_t nobody = pw->pw_uid;
  TempDir tmp;
  chmod(tmp.path().c_str(), 01777);
  const std::string dir = tmp.file("lumen-almanac-" + std::to_string(nobody));
  const QString socketPath = QString::fromStdString(dir + "/" + kTitle.toStdString());

  const struct {
    const char* what;
    std::function<void()> squat;
    const char* outcome;
  } cases[] = {
      // root's folder, open to all
      {"foreign folder",
       [&] {
         mkdir(dir.c_str(), 0777);
         chmod(dir.c_str(), 0777);
       },
       "first alone\n"},
      // nobody's own folder with root's socket planted in it
      {"foreign socket",
       [&] {
         mkdir(dir.c_str(), 0700);
         ASSERT_EQ(chown(dir.c_str(), nobody, nobody), 0);
       },
       "first listening\n"},
      // a link to nobody's folder
      {"link",
       [&] {
         const std::string real = tmp.file("real");
         mkdir(real.c_str(), 0700);
         ASSERT_EQ(chown(real.c_str(), nobody, nobody), 0);
         std::filesystem::create_symlink(real, dir);
       },
       "first alone\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(tmp.file("real"));
    c.squat();
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(squatter.listen(socketPath)) << c.what;
    QByteArray heard;
    QObject::connect(&squatter, &QLocalServer::newConnection, [&] {
      while (QLocalSocket* s = squatter.nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::readyRead, [&heard, s] { heard += s->readAll(); });
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    const ProbeResult r = RunProbe(nobody, {kTitle.toStdString()}, tmp.path());
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.outcome) << c.what;
    QTest::qWait(100);
    EXPECT_TRUE(heard.isEmpty()) << c.what;
    squatter.close();
  }
}

// As root: root's instance ignores a knock from "nobody", and answers its own.
TEST(SingleInstance, AnotherUsersKnockIsNotAnswered) {
  const passwd* pw = getpwnam("nobody");
  if (getuid() != 0 || !pw) GTEST_SKIP() << "needs root and the user nobody";
  TempDir runtime;
  chmod(runtime.path().c_str(), 0755);
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  CSingleInstance first(kTitle);
  int activated = 0;
  first.onActivate = [&] { ++activated; };
  ASSERT_TRUE(first.Claim());
  ASSERT_TRUE(first.IsListening());
  const std::string path = CSingleInstance::SocketPath(kTitle).toStdString();
  chmod(path.c_str(), 0777);  // reachable, so that only the credentials decide

  const ProbeResult r = RunProbe(pw->pw_uid, {"--knock", path}, runtime.path(), runtime.path());
  EXPECT_EQ(r.status, 0);  // it did connect and write
  QTest::qWait(200);
  EXPECT_EQ(activated, 0);

  CSingleInstance second(kTitle);
  EXPECT_FALSE(second.Claim());
  EXPECT_TRUE(QTest::qWaitFor([&] { return activated == 1; }, 3000));
}

// A later start's activation token and startup id reach the first one, as
// they are or not at all; an older start's bare knock still activates.
TEST(SingleInstance, TheKnockCarriesTheActivationTokens) {
  TempDir runtime;
  chmod(runtime.path().c_str(), 0700);
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  CSingleInstance first(kTitle);
  std::vector<std::pair<QString, QString>> heard;
  first.onActivate = [&] { heard.emplace_back(first.ActivationToken(), first.StartupId()); };
  ASSERT_TRUE(first.Claim());
  const std::string longToken(1025, 'x');
  const struct {
    const char* token;  // nullptr: not set
    const char* startupId;
    const char* heardToken;
    const char* heardId;
  } cases[] = {
      {"wl-token_1.2", "launcher-42_TIME1234", "wl-token_1.2", "launcher-42_TIME1234"},
      {nullptr, nullptr, "", ""},
      {"with space", "tab\there", "", ""},
      {longToken.c_str(), "", "", ""},
  };
  for (const auto& c : cases) {
    ScopedEnv token("XDG_ACTIVATION_TOKEN", c.token);
    ScopedEnv id("DESKTOP_STARTUP_ID", c.startupId);
    heard.clear();
    CSingleInstance second(kTitle);
    EXPECT_FALSE(second.Claim());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 3000)) << c.heardToken;
    EXPECT_EQ(heard.front(), std::make_pair(QString(c.heardToken), QString(c.heardId)));
    EXPECT_EQ(heard.size(), 1u);
  }
  heard.clear();
  const ProbeResult r =
      RunProbe(getuid(), {"--knock", CSingleInstance::SocketPath(kTitle).toStdString()},
               runtime.path(), runtime.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, 3000));
  // Outside the request, no token lingers.
  EXPECT_TRUE(first.ActivationToken().isEmpty());
}

// A later start hands the file it was given to the first: any path, line
// breaks and all, as it was; none when its path is too long to hand over.
TEST(SingleInstance, TheKnockHandsOverTheFileToOpen) {
  TempDir runtime;
  chmod(runtime.path().c_str(), 0700);
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  CSingleInstance first(kTitle);
  std::vector<QString> heard;
  first.onActivate = [&] { heard.push_back(first.HandedFile()); };
  ASSERT_TRUE(first.Claim());
  const QString tooLong = QStringLiteral("/") + QString(4096, QLatin1Char('x'));
  const struct {
    QString file;
    bool handed;
  } cases[] = {
      {QStringLiteral("/home/u/Birthdays 2027.ics"), true},
      {QStringLiteral("/tmp/two\nlines=%41\u00e9t\u00e9.ics"), true},
      {QString(), true},  // a start without a file
      {tooLong, false},
  };
  for (const auto& c : cases) {
    heard.clear();
    CSingleInstance second(kTitle);
    EXPECT_EQ(second.SetHandOver(c.file), c.handed) << c.file.left(40).toStdString();
    EXPECT_FALSE(second.Claim());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 3000));
    EXPECT_EQ(heard.front(), c.handed ? c.file : QString()) << c.file.left(40).toStdString();
  }
  EXPECT_TRUE(first.HandedFile().isEmpty());  // outside the request
}

}  // namespace
