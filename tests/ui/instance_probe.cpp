// Runs the single-instance logic the way a program start does and prints
// the outcome: "first listening", "first alone" or "second".
//   instance_probe TITLE
//   instance_probe --knock PATH     only asks whatever listens at PATH
#include "platform/ui/single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--knock") == 0) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[2]));
    if (!socket.waitForConnected(2000)) return 1;
    socket.write("activate\n");
    socket.waitForBytesWritten(2000);
    socket.waitForDisconnected(500);
    return 0;
  }
  if (argc != 2) return 2;
  CSingleInstance instance(QString::fromLocal8Bit(argv[1]));
  const bool first = instance.Claim();
  std::printf("%s\n", !first                   ? "second"
                      : instance.IsListening() ? "first listening"
                                               : "first alone");
  return 0;
}
