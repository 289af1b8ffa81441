"""The sync tests' fixtures: a real Radicale on a free loopback port with its
own folder and an htpasswd user, lumen profiles of their own, and Python's
caldav package as the independent client on the server's side."""
import http.client
import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

import caldav

LUMEN = os.environ["LUMEN_BIN"]
ORRERY_KEY = r"Software\Vantrel Software\Lumen Almanac\Orrery"
USER, PASSWORD = "alice", "wonder land"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Radicale:
    """Debian's radicale, started on a free port; stop() ends it."""

    def __init__(self, folder, tls=False):
        os.makedirs(folder)
        self.folder = folder
        self.storage = os.path.join(folder, "storage")
        self.log = os.path.join(folder, "radicale.log")
        users = os.path.join(folder, "users")
        subprocess.run(["htpasswd", "-Bbc", users, USER, PASSWORD], check=True,
                       capture_output=True)
        self.port = free_port()
        self.config = os.path.join(folder, "config")
        server, scheme = f"[server]\nhosts = 127.0.0.1:{self.port}\n", "http"
        if tls:  # a certificate of its own, which no CA store trusts
            key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", key, "-out", cert, "-days", "2", "-subj",
                            "/CN=127.0.0.1"], check=True, capture_output=True)
            server += f"ssl = True\ncertificate = {cert}\nkey = {key}\n"
            scheme = "https"
        with open(self.config, "w") as f:
            f.write(server + f"[auth]\ntype = htpasswd\nhtpasswd_filename = {users}\n"
                    "htpasswd_encryption = bcrypt\n"
                    f"[storage]\nfilesystem_folder = {self.storage}\n"
                    "[web]\ntype = none\n[logging]\nlevel = info\n")
        self.url = f"{scheme}://127.0.0.1:{self.port}/"
        self.process = None
        self.start()

    def start(self):
        with open(self.log, "a") as log:
            self.process = subprocess.Popen(
                ["/usr/bin/python3", "-m", "radicale", "--config", self.config],
                stdout=log, stderr=subprocess.STDOUT)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    pass
                return
            except urllib.error.HTTPError:
                return  # it answers
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("radicale did not start")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def client(self):
        return caldav.DAVClient(self.url, username=USER, password=PASSWORD)

    def writes(self):
        """The writing requests in the log so far."""
        with open(self.log) as f:
            return [line for line in f if "PUT request" in line or "DELETE request" in line]

    def stored(self):
        """Every stored file but caches and locks, with its mtime."""
        result = {}
        for root, dirs, files in os.walk(self.storage):
            dirs[:] = [d for d in dirs if d != ".Radicale.cache"]
            for name in files:
                if not name.startswith(".Radicale.lock"):
                    path = os.path.join(root, name)
                    result[path] = os.stat(path).st_mtime_ns
        return result


class Proxy:
    """A loopback HTTP proxy in front of a Radicale that records each request
    as (method, path, Depth, body) and lets a test step in: before(request)
    may act first or answer itself (returning (status, body)); after(request,
    status, body) may change the reply's body."""

    def __init__(self, server, before=None, after=None):
        self.requests = []
        self.before, self.after = before, after
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def relay(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                request = (self.command, self.path, self.headers.get("Depth"),
                           body.decode("utf-8", "replace"))
                proxy.requests.append(request)
                answer = proxy.before(request) if proxy.before else None
                if answer:
                    status, data, headers = answer[0], answer[1].encode(), []
                else:
                    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
                    keep = {k: v for k, v in self.headers.items()
                            if k.lower() not in ("host", "connection", "content-length")}
                    conn.request(self.command, self.path, body=body, headers=keep)
                    reply = conn.getresponse()
                    status, data = reply.status, reply.read()
                    headers = [(k, v) for k, v in reply.getheaders() if k.lower() not in
                               ("content-length", "transfer-encoding", "connection")]
                    conn.close()
                    if proxy.after:
                        data = proxy.after(request, status, data.decode()).encode()
                self.send_response(status)
                for k, v in headers:
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    self.wfile.write(data)
                except OSError:  # the client gave up on a reply
                    self.close_connection = True

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_OPTIONS = relay

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def since(self, count):
        """The requests after the first count, as "METHOD depth kind"."""
        out = []
        for method, path, depth, body in self.requests[count:]:
            kind = re.search(r"<(?:\w+:)?(sync-collection|calendar-multiget|propfind)\b", body)
            out.append(" ".join(filter(None, [method, depth, kind and kind.group(1)])))
        return out


class Profile:
    """A lumen profile of its own: registry, configuration, notes folder."""

    def __init__(self, folder):
        self.folder = folder
        self.notes = os.path.join(folder, "notes")
        os.makedirs(self.notes)
        self.env = dict(os.environ, LUMEN_REGISTRY_DIR=os.path.join(folder, "registry"),
                        XDG_CONFIG_HOME=os.path.join(folder, "config"),
                        XDG_DATA_HOME=os.path.join(folder, "data"), LC_ALL="C.UTF-8",
                        TZ="UTC")
        reg = ("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + ORRERY_KEY +
               "\\Schedule]\n\"Path\"=\"" + self.notes + "/\"\n")
        self.run(["reg", "import", "-"], input=reg, check=True)

    def run(self, args, input="", check=False, timeout=50):
        r = subprocess.run([LUMEN] + args, input=input, capture_output=True, text=True,
                           env=self.env, timeout=timeout)
        if check and r.returncode != 0:
            raise AssertionError(f"lumen {' '.join(args)}: {r.returncode}\n{r.stdout}{r.stderr}")
        return r

    def setup(self, url, password=PASSWORD):
        return self.run(["sync", "setup", url, "--user", USER, "--password-command",
                         f"printf '%s\\n' '{password}'"])

    def sync(self, *extra):
        return self.run(["sync", *extra])

    def set(self, date, dated=None, annual=None, remind=None):
        args = ["notes", "set", "--date", date]
        if dated is not None:
            args += ["--dated", dated]
        if annual is not None:
            args += ["--annual", annual]
        if remind is not None:
            args += ["--remind", str(remind)]
        self.run(args, check=True)

    def dated(self, date):
        """The dated note of a date, its lines as lumen stores them."""
        return self._kind(date, "Dated:")

    def annual(self, date):
        return self._kind(date, "Annual:")

    def _kind(self, date, heading):
        out = self.run(["notes", "--date", date], check=True).stdout.splitlines()
        at = out.index(heading) + 1
        lines = []
        while at < len(out) and out[at].startswith("  "):
            lines.append(out[at][2:])
            at += 1
        return [] if lines == ["(none)"] else lines

    def files(self):
        """The notes files and the sync state with their mtimes (the empty
        lock files, which a first sync may make, left out)."""
        return {n: os.stat(os.path.join(self.notes, n)).st_mtime_ns
                for n in sorted(os.listdir(self.notes)) if not n.endswith(".lock")}


class SyncCase(unittest.TestCase):
    """A Radicale with one calendar, and a profile set up for it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lumen-sync.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.server = Radicale(os.path.join(self.dir, "server"))
        self.addCleanup(self.server.stop)
        self.calendar = self.server.client().principal().make_calendar(name="Personal")
        self.a = self.profile("a")

    def proxy(self, before=None, after=None):
        proxy = Proxy(self.server, before, after)
        self.addCleanup(proxy.stop)
        return proxy

    def profile(self, name, setup=True, url=None):
        p = Profile(os.path.join(self.dir, name))
        if setup:
            r = p.setup(url or self.server.url)
            self.assertEqual(r.returncode, 0, r.stderr)
        return p

    def sync(self, profile, expect=None, *args):
        r = profile.sync(*args)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        if expect:
            self.assertIn(expect, r.stdout)
        return r

    def events(self):
        """UID: the event's VEVENT component, as the server holds them."""
        result = {}
        for e in self.calendar.events():
            for c in e.icalendar_instance.walk("VEVENT"):
                uid = str(c["UID"])
                self.assertNotIn(uid, result, "two events with one UID")
                result[uid] = c
        return result

    def put(self, uid, body):
        self.calendar.save_event("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                                 "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n"
                                 + body + "END:VEVENT\r\nEND:VCALENDAR\r\n")

    def event_object(self, uid):
        return self.calendar.event_by_uid(uid)


def main():
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
