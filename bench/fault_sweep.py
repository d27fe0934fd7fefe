#!/usr/bin/env python3
"""The client under faults: the whole application (app/pellora) against hostile loopback servers.

Each case starts the real executable afresh, offscreen (or under Xvfb where a window is closed),
with HOME and the XDG directories of a scratch directory, against a server of this script on
127.0.0.1 that misbehaves in one way, and reports one figure: how long the process took to end,
how much memory it took, how often a request was sent, whether a value reached the log raw.

    bench/fault_sweep.py --app build/bench/app/pellora [CASE ...]

Cases: exit, memory, drip, resend, redirect, loglines, secrets, settings (default: all but drip,
which takes minutes). Nothing here asserts: it prints figures. Loopback only; every run is bounded
in time and killed at the end.
"""

import argparse
import ctypes
import hashlib
import os
import random
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

DEVICE_CHECK = "/index.php/Api/UserInfo/"
OFFER_PAGE = "/index.php/Api/Dashboard"
LOG_PREFIX = re.compile(rb"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Pellora\[\d+:\d+\] ")
KEY = "pellora-device-identifier-v1"


def device_identifier(key=KEY):
    """The identifier the application derives: HMAC-SHA1 of the machine id under the key."""
    import hmac

    machine = open("/etc/machine-id").read().strip()
    return hmac.new(key.encode(), machine.encode(), hashlib.sha1).hexdigest()


def reply(status, body, headers=()):
    head = "HTTP/1.1 %d Status\r\nContent-Length: %d\r\nConnection: close\r\n" % (status, len(body))
    head += "".join(h + "\r\n" for h in headers)
    return head.encode() + b"\r\n" + body


class Server:
    """Thread per connection; handler(request, socket) answers or misbehaves as it likes."""

    def __init__(self, handler):
        self.handler = handler
        self.requests = []
        self.lock = threading.Lock()
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.closed = False
        threading.Thread(target=self.serve, daemon=True).start()

    def url(self, path=""):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def count(self, path):
        with self.lock:
            return sum(1 for r in self.requests if r["path"] == path)

    def serve(self):
        while not self.closed:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.connection, args=(conn,), daemon=True).start()

    def connection(self, conn):
        data = b""
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                data += chunk
                while b"\r\n\r\n" in data:
                    head, rest = data.split(b"\r\n\r\n", 1)
                    m = re.search(rb"(?i)content-length:\s*(\d+)", head)
                    length = int(m.group(1)) if m else 0
                    if len(rest) < length:
                        break
                    body, data = rest[:length], rest[length:]
                    line = head.split(b"\r\n")[0].decode()
                    method, target = line.split(" ")[:2]
                    request = {"method": method, "target": target, "path": target.split("?")[0],
                               "body": body, "time": time.monotonic()}
                    with self.lock:
                        self.requests.append(request)
                    if self.handler(request, conn) is False:
                        return
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def close(self):
        self.closed = True
        self.sock.close()


def rss_kib(pid, field="VmRSS"):
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith(field + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


class App:
    """One run of the application with a scratch home; stderr kept in a file."""

    def __init__(self, args, app_args, env=None, home=True):
        self.dir = tempfile.mkdtemp(prefix="pellora-fault-")
        self.log = os.path.join(self.dir, "log")
        environment = dict(os.environ)
        environment.setdefault("QT_QPA_PLATFORM", "offscreen")
        if home:
            for name, sub in (("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                              ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state")):
                path = os.path.join(self.dir, "home", sub)
                os.makedirs(path, exist_ok=True)
                environment[name] = path
        environment.update(env or {})
        for name, value in list(environment.items()):
            if value is None:
                del environment[name]
        self.started = time.monotonic()
        self.proc = subprocess.Popen([args.app] + app_args, stdin=subprocess.DEVNULL,
                                     stdout=open(self.log, "wb"), stderr=subprocess.STDOUT,
                                     env=environment)

    def wait(self, timeout):
        """Seconds until the process ended, or None when it did not within timeout (then killed)."""
        start = time.monotonic()
        try:
            self.proc.wait(timeout=timeout)
            return time.monotonic() - start
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None

    def output(self):
        return open(self.log, "rb").read()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def service_args(server, extra=()):
    return ["--service-base-url", server.url(), "--site-base-url", server.url(),
            "--probe-host", "127.0.0.1"] + list(extra)


def known_device_reply(user_id="17"):
    body = '{"user_details":{"user_device_id":"%s","user_id":"%s"}}' % (device_identifier(), user_id)
    return reply(200, body.encode(), ["Content-Type: application/json"])


def page_reply(offers):
    import json

    return reply(200, json.dumps({"app_details": offers}).encode(), ["Content-Type: application/json"])


def wait_until(condition, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.01)
    return condition()


# --- 1. a clean exit --------------------------------------------------------------------------

class Xvfb:
    def __init__(self):
        self.display = ":%d" % random.randint(200, 900)
        self.proc = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1024x1400x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.dpy = None
        for _ in range(50):
            self.dpy = self.x.XOpenDisplay(self.display.encode())
            if self.dpy:
                break
            time.sleep(0.1)

    def windows_of(self, pid):
        x, dpy = self.x, self.dpy
        root = x.XDefaultRootWindow(dpy)
        pid_atom = x.XInternAtom(dpy, b"_NET_WM_PID", 1)
        found = []
        r, p = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        n = ctypes.c_uint()
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_void_p)]
        if not x.XQueryTree(dpy, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children), ctypes.byref(n)):
            return found
        for i in range(n.value):
            w = children[i]
            t, fmt, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
            prop = ctypes.c_void_p()
            if x.XGetWindowProperty(dpy, w, pid_atom, 0, 1, 0, 0, ctypes.byref(t), ctypes.byref(fmt),
                                    ctypes.byref(items), ctypes.byref(after), ctypes.byref(prop)) == 0 and prop.value:
                if items.value == 1 and ctypes.cast(prop, ctypes.POINTER(ctypes.c_ulong))[0] == pid:
                    found.append(w)
        return found

    def close(self, window):
        """What a window manager does when the user closes a window: WM_DELETE_WINDOW."""
        x, dpy = self.x, self.dpy

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_char * 64)]

        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x.XFlush(dpy)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def held_service(hold_device=0.0, hold_page=1.5, icons=0):
    """A service that knows the device; holds the device check and the page as told."""
    def handler(request, conn):
        if request["path"] == DEVICE_CHECK:
            time.sleep(hold_device)
            conn.sendall(known_device_reply())
        elif request["path"] == OFFER_PAGE:
            time.sleep(hold_page)
            offers = [{"app_id": i, "app_name": "Offer %d" % i, "app_credit_info": "5",
                       "app_download_status": "0", "app_image": server.url("/icon/%d.png" % i)}
                      for i in range(icons)]
            conn.sendall(page_reply(offers))
        elif request["path"].startswith("/icon/"):
            time.sleep(hold_page)
            conn.sendall(reply(200, tiny_png()))
        else:
            conn.sendall(reply(404, b""))
        return False
    server = Server(handler)
    return server


def tiny_png(width=1, height=1, level=9, shade=0x80):
    raw = b"".join(b"\x00" + bytes([shade, shade, shade]) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, level)) + chunk(b"IEND", b""))


def case_exit(args):
    print("== 1. exit while loads are in flight (limit 5 s; 'hung' = still running then)")
    xvfb = Xvfb()
    try:
        # The window closed the way a window manager closes it, while the first page is held.
        for label, after_page, moment in (("window closed, page held 1.5 s", True, lambda: 0.3),
                                          ("window closed at a random moment", False,
                                           lambda: random.uniform(0.0, 1.6))):
            runs = args.runs
            times, hung = [], 0
            for _ in range(runs):
                server = held_service(hold_page=1.5, icons=3)
                app = App(args, service_args(server), env={"QT_QPA_PLATFORM": "xcb", "DISPLAY": xvfb.display})
                window = []
                wait_until(lambda: (window.extend(xvfb.windows_of(app.proc.pid)) or window), 10)
                if after_page:
                    wait_until(lambda: server.count(OFFER_PAGE) > 0, 10)
                time.sleep(moment())
                for w in window:
                    xvfb.close(w)
                took = app.wait(5)
                if took is None:
                    hung += 1
                else:
                    times.append(took)
                app.kill()
                server.close()
            report_exit(label, times, hung, runs)
    finally:
        xvfb.stop()
    for label, sig, stage in (("SIGTERM, page held", signal.SIGTERM, OFFER_PAGE),
                              ("SIGINT, page held", signal.SIGINT, OFFER_PAGE),
                              ("SIGTERM, icons held", signal.SIGTERM, "/icon/0.png"),
                              ("SIGTERM, device check held", signal.SIGTERM, DEVICE_CHECK)):
        times, hung, codes = [], 0, set()
        home = None
        for _ in range(args.runs):
            server = held_service(hold_device=30 if stage == DEVICE_CHECK else 0,
                                  hold_page=30 if stage != DEVICE_CHECK else 0, icons=3)
            if stage == "/icon/0.png":
                server.handler = icons_held_handler(server)
            app = App(args, service_args(server))
            wait_until(lambda: server.count(stage) > 0, 10)
            time.sleep(0.05)
            app.proc.send_signal(sig)
            took = app.wait(5)
            if took is None:
                hung += 1
            else:
                times.append(took)
                codes.add(app.proc.returncode)
            home = app
            server.close()
        report_exit(label, times, hung, args.runs, codes)
        # The next launch with the same home reads what the killed run left.
        server = held_service(hold_page=0, icons=0)
        relaunch = App(args, service_args(server), env={
            "HOME": os.path.join(home.dir, "home"), "XDG_CONFIG_HOME": os.path.join(home.dir, "home", "config"),
            "XDG_CACHE_HOME": os.path.join(home.dir, "home", "cache"),
            "XDG_DATA_HOME": os.path.join(home.dir, "home", "data")})
        reached = wait_until(lambda: server.count(OFFER_PAGE) > 0, 10)
        relaunch.proc.send_signal(signal.SIGTERM)
        relaunch.wait(5)
        print("   next launch with that home reached its first page: %s" % ("yes" if reached else "NO"))
        server.close()


def icons_held_handler(server):
    def handler(request, conn):
        if request["path"] == DEVICE_CHECK:
            conn.sendall(known_device_reply())
        elif request["path"] == OFFER_PAGE:
            offers = [{"app_id": i, "app_name": "Offer %d" % i, "app_credit_info": "5",
                       "app_download_status": "0", "app_image": server.url("/icon/%d.png" % i)} for i in range(3)]
            conn.sendall(page_reply(offers))
        else:
            time.sleep(30)
        return False
    return handler


def report_exit(label, times, hung, runs, codes=None):
    times.sort()
    median = times[len(times) // 2] if times else float("nan")
    worst = times[-1] if times else float("nan")
    within = sum(1 for t in times if t <= 1.0)
    print("   %-36s ended within 1 s: %2d/%d, hung: %2d/%d, median %.3f s, worst %.3f s%s"
          % (label, within, runs, hung, runs, median, worst,
             ", exit status %s" % sorted(codes) if codes else ""))


# --- 2. bounded memory ------------------------------------------------------------------------

def endless(conn, head):
    conn.sendall(head)
    block = b"x" * 65536
    try:
        end = time.monotonic() + 8
        while time.monotonic() < end:
            conn.sendall(block)
    except OSError:
        pass


def watch_memory(app, seconds, limit_kib=6 * 1024 * 1024):
    peak, end = 0, time.monotonic() + seconds
    while time.monotonic() < end and app.proc.poll() is None:
        peak = max(peak, rss_kib(app.proc.pid))
        if peak > limit_kib:
            break
        time.sleep(0.05)
    return max(peak, rss_kib(app.proc.pid, "VmHWM"))


def case_memory(args):
    print("== 2. memory against replies without end or too large (peak resident memory)")
    big_pngs = [tiny_png(5600, 5600, shade=0x40 + i) for i in range(5)]
    cases = []

    def service(page_body=None, device=None, icon=None, icons=0):
        def handler(request, conn):
            path = request["path"]
            if path == DEVICE_CHECK:
                if device:
                    device(conn)
                else:
                    conn.sendall(known_device_reply())
            elif path == OFFER_PAGE:
                if page_body:
                    page_body(conn)
                else:
                    offers = [{"app_id": i, "app_name": "Offer %d" % i, "app_credit_info": "5",
                               "app_download_status": "0", "app_image": server.url("/icon/%d.png" % i)}
                              for i in range(icons)]
                    conn.sendall(page_reply(offers))
            elif path.startswith("/icon/") and icon:
                try:
                    icon(conn, request)
                except TypeError:
                    icon(conn)
            return False
        server = Server(handler)
        return server

    head_endless = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
    cases.append(("offer page body without end", lambda: service(page_body=lambda c: endless(c, head_endless)), 5))
    cases.append(("icon body without end", lambda: service(icons=1, icon=lambda c: endless(c, b"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n")), 7))
    big = b"{" + b" " * (200 * 1024 * 1024) + b"}"
    cases.append(("200 MB device-check reply", lambda: service(device=lambda c: c.sendall(reply(200, big))), 12))
    fifty = b"\x89PNG" + b"\x00" * (50 * 1024 * 1024)
    cases.append(("five 50 MB icons", lambda: service(icons=5, icon=lambda c: c.sendall(reply(200, fifty, ["Content-Type: image/png"]))), 10))
    cases.append(("five 5600x5600 icons (%d KB each)" % (len(big_pngs[0]) // 1024),
                  lambda: service(icons=5, icon=lambda c, r: c.sendall(reply(200, big_pngs[int(r["path"][6])], ["Content-Type: image/png"]))), 8))
    for label, make, seconds in cases:
        server = make()
        app = App(args, service_args(server))
        start = time.monotonic()
        peak = watch_memory(app, seconds)
        took = time.monotonic() - start
        app.proc.send_signal(signal.SIGKILL)
        app.wait(5)
        log = app.output()
        print("   %-40s peak %7.0f MB within %.1f s, log %6.1f MB%s" % (
            label, peak / 1024, took, len(log) / 1e6,
            "" if not re.search(rb"exceeded", log) else ", refused: " +
            re.search(rb"[^\n]*exceeded[^\n]*", log).group(0)[-60:].decode(errors="replace")))
        server.close()


# --- 3. bounded time --------------------------------------------------------------------------

def case_drip(args):
    print("== 3. a device check that drips one byte a second (server gives up after %d s)" % args.drip_seconds)
    def handler(request, conn):
        if request["path"] == DEVICE_CHECK:
            body = known_device_reply()
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n")
            end = time.monotonic() + args.drip_seconds
            try:
                while time.monotonic() < end:
                    conn.sendall(b" ")
                    time.sleep(1)
            except OSError:
                pass
        elif request["path"] == OFFER_PAGE:
            conn.sendall(page_reply([]))
        return False
    server = Server(handler)
    app = App(args, service_args(server))
    start = time.monotonic()
    shown = wait_until(lambda: b"jsonDic" in app.output(), args.drip_seconds + 30)
    print("   window shown after %.1f s%s" % (time.monotonic() - start, "" if shown else " (never)"))
    app.kill()
    server.close()


def launch_with_device_check(args, answer):
    """One launch whose device check answer(conn) answers (every other request gets an empty
    page), until start-up has read the reply; gives the server and the log."""
    def handler(request, conn):
        if request["path"] == DEVICE_CHECK:
            answer(conn)
        else:
            conn.sendall(page_reply([]))
        return False
    server = Server(handler)
    app = App(args, service_args(server))
    wait_until(lambda: b"jsonDic" in app.output(), 10)
    time.sleep(0.3)
    app.kill()
    server.close()
    return server, app.output()


# --- 4. one send per request ------------------------------------------------------------------

def case_resend(args):
    print("== 4. device checks sent per launch when the server answers no reply")
    for label, misbehave in (("connection closed without a reply", lambda c: None),
                             ("garbage status line", lambda c: c.sendall(b"GARBAGE\r\n\r\n")),
                             ("connection reset", lambda c: c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                                                         struct.pack("ii", 1, 0)))):
        server, _ = launch_with_device_check(args, misbehave)
        print("   %-36s %d sends" % (label, server.count(DEVICE_CHECK)))


# --- 5. redirects -----------------------------------------------------------------------------

def case_redirect(args):
    print("== 5. the device check redirected to another origin (another port of 127.0.0.1)")
    for status in (301, 302, 307, 308):
        other = Server(lambda request, conn: (conn.sendall(known_device_reply()), False)[1])

        _, log = launch_with_device_check(args, lambda conn, status=status: conn.sendall(
            reply(status, b"", ["Location: " + other.url(DEVICE_CHECK)])))
        got = other.requests
        screen = "offer list" if b"appdeldataArray" in log else "sign-in screen"
        print("   %d: other host got %d request(s)%s; first screen: %s" % (
            status, len(got), "" if not got else " (%s, device id sent: %s)" % (
                got[0]["method"], "yes" if b"user_device_id" in got[0]["body"] else "no"), screen))
        other.close()


# --- 6. one line per event --------------------------------------------------------------------

def case_loglines(args):
    print("== 6. a device-check reply with CR, LF, NUL and an escape code")
    forged = b'{"user_details":{"user_device_id":"x\r\n2026-01-01 00:00:00.000 Pellora[1:1] forged\x00\x1b[2J\x1b]0;owned\x07"}}'

    _, log = launch_with_device_check(args, lambda conn: conn.sendall(reply(200, forged)))
    lines = log.split(b"\n")
    foreign = sum(1 for line in lines if line and not LOG_PREFIX.match(line))
    forged_lines = sum(1 for line in lines if line.endswith(b"] forged") or b"] forged\x00" in line)
    print("   lines without the log prefix: %d; forged lines that look real: %d; ESC bytes: %d; NUL bytes: %d; CR bytes: %d"
          % (foreign, forged_lines, log.count(b"\x1b"), log.count(b"\x00"), log.count(b"\r")))


# --- 7. secrets -------------------------------------------------------------------------------

def case_secrets(args):
    print("== 7. secrets in error messages and log lines")
    directory = tempfile.mkdtemp(prefix="pellora-fault-")
    path = os.path.join(directory, "settings.conf")
    with open(path, "w") as f:
        f.write("device-identifier-key: my-secret-key-123\n")
    result = subprocess.run([args.app, "--settings", path], capture_output=True, timeout=10)
    print("   malformed settings line: secret in the error: %s" % (
        "YES" if b"my-secret-key-123" in result.stderr else "no"))
    result = subprocess.run([args.app, "--service-base-url", "http://user:secret-pw@127.0.0.1:1"],
                            capture_output=True, timeout=10)
    print("   base URL with a password on the command line: password in the error: %s" % (
        "YES" if b"secret-pw" in result.stderr else "no"))

    def handler(request, conn):
        if request["path"] == DEVICE_CHECK:
            conn.sendall(known_device_reply())
        elif request["path"] == OFFER_PAGE:
            conn.sendall(page_reply([{"app_id": 1, "app_name": "A", "app_credit_info": "5", "app_download_status": "0",
                                      "app_image": "http://user:icon-pw@127.0.0.1:%d/icon/1.png" % server.port}]))
        else:
            conn.sendall(reply(500, b""))
        return False
    server = Server(handler)
    app = App(args, service_args(server))
    wait_until(lambda: server.count("/icon/1.png") > 0, 10)
    time.sleep(0.5)
    app.kill()
    log = app.output()
    print("   icon URL with a password in a reply: lines with the password: %d" % log.count(b"icon-pw"))
    server.close()


# --- 8. settings files ------------------------------------------------------------------------

def case_settings(args):
    print("== 8. settings files that are no regular file, and no home")
    for label, path in (("--settings /dev/zero", "/dev/zero"), ("--settings FIFO", None)):
        if path is None:
            directory = tempfile.mkdtemp(prefix="pellora-fault-")
            path = os.path.join(directory, "fifo")
            os.mkfifo(path)
        app = App(args, ["--settings", path])
        peak = watch_memory(app, 3, limit_kib=3 * 1024 * 1024)
        took = app.wait(0.1)
        code = app.proc.returncode
        app.kill()
        message = app.output().strip().split(b"\n")[0][:90].decode(errors="replace")
        print("   %-22s %s, peak %.0f MB; %s" % (label, "ended" if took is not None else "still running after 3 s",
                                              peak / 1024, message))
    existed = os.path.exists("/.cache")
    server = held_service(hold_page=0)
    app = App(args, service_args(server), env={"HOME": None, "XDG_CACHE_HOME": None, "XDG_CONFIG_HOME": None,
                                               "XDG_DATA_HOME": None, "XDG_STATE_HOME": None}, home=False)
    wait_until(lambda: server.count(OFFER_PAGE) > 0, 10)
    time.sleep(0.3)
    app.kill()
    made = os.path.exists("/.cache/Pellora")
    lines = [l for l in app.output().split(b"\n") if b"cache" in l.lower()]
    print("   no HOME nor XDG: cache made under /.cache: %s; log: %s" % (
        "YES" if made else "no", lines[0][lines[0].find(b"] ") + 2:].decode() if lines else "(nothing)"))
    if made and not existed:
        subprocess.run(["rm", "-rf", "/.cache"])
    server.close()


CASES = {"exit": case_exit, "memory": case_memory, "drip": case_drip, "resend": case_resend,
         "redirect": case_redirect, "loglines": case_loglines, "secrets": case_secrets,
         "settings": case_settings}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--runs", type=int, default=16)
    parser.add_argument("--drip-seconds", type=int, default=150)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    for name in args.cases or [c for c in CASES if c != "drip"]:
        CASES[name](args)


if __name__ == "__main__":
    main()
