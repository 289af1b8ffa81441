"""A Radicale for the window tests: started on a free loopback port in the
folder given, with the user alice and one calendar, "Personal". Prints its
address, then takes commands, one a line, on standard input:
  put YYYYMMDD SUMMARY   an all-day event, as another calendar program adds it
  stop                   the server stops (its port stays free)
The server ends with standard input or SIGTERM."""
import os
import signal
import socket
import subprocess
import sys
import time

import caldav

USER, PASSWORD = "alice", "wonder land"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(folder):
    users = os.path.join(folder, "users")
    subprocess.run(["htpasswd", "-Bbc", users, USER, PASSWORD], check=True,
                   capture_output=True)
    port = free_port()
    config = os.path.join(folder, "config")
    with open(config, "w") as f:
        f.write(f"[server]\nhosts = 127.0.0.1:{port}\n"
                f"[auth]\ntype = htpasswd\nhtpasswd_filename = {users}\n"
                "htpasswd_encryption = bcrypt\n"
                f"[storage]\nfilesystem_folder = {os.path.join(folder, 'storage')}\n"
                "[web]\ntype = none\n")
    log = open(os.path.join(folder, "radicale.log"), "a")
    process = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config", config],
                               stdout=log, stderr=subprocess.STDOUT)
    deadline = time.time() + 20
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                break
        except OSError:
            if time.time() > deadline or process.poll() is not None:
                raise RuntimeError("radicale did not start")
            time.sleep(0.1)
    return process, f"http://127.0.0.1:{port}/"


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))  # the server ends too
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    process, url = start(folder)
    try:
        client = caldav.DAVClient(url, username=USER, password=PASSWORD)
        calendar = client.principal().make_calendar(name="Personal")
        print(url, flush=True)
        for line in sys.stdin:
            words = line.split(None, 2)
            if words and words[0] == "put":
                calendar.save_event(
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                    f"UID:{words[1]}@test\r\nDTSTAMP:20261201T000000Z\r\n"
                    f"DTSTART;VALUE=DATE:{words[1]}\r\nSUMMARY:{words[2].strip()}\r\n"
                    "END:VEVENT\r\nEND:VCALENDAR\r\n")
            elif words and words[0] == "stop":
                process.terminate()
                process.wait(10)
            print("done", flush=True)
    finally:
        if process.poll() is None:
            process.terminate()
            process.wait(10)


if __name__ == "__main__":
    main()
