// A real Radicale for a window test (tests/ui/radicale_server.py), with the
// user alice and one calendar, and a look at the processes Orrery started.
#pragma once

#include "tests/ui/orrery_fixture.h"

#include <QProcess>
#include <QString>

#include <string>
#include <vector>

inline constexpr char kUser[] = "alice";
inline constexpr char kPassword[] = "wonder land";

class RadicaleTest : public OrreryTest {
protected:
  RadicaleTest();
  ~RadicaleTest() override;

  // An all-day event of another calendar program on day (YYYYMMDD).
  void Put(const std::string& day, const std::string& summary);
  // The server ends; its address then answers nothing.
  void StopServer();
  // lumen with this test's settings; its exit status.
  int Lumen(const QStringList& arguments, const QByteArray& input = {}, QByteArray* out = nullptr);
  // The account set up as "lumen sync setup" does it, the password from a command.
  void SetUpAccount();
  // The processes this one started and has not reaped (zombies too), the
  // server's aside.
  std::vector<int> Children() const;
  // Whether a file under folder holds bytes.
  static bool AnyFileHolds(const std::string& folder, const std::string& bytes);

  QString url;

private:
  void Command(const QByteArray& line);

  TempDir m_serverDir;
  QProcess m_server;
};
