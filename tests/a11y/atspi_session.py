"""A signed-in OSTREL window as a screen reader meets it: a private session bus and accessibility
bus, an Xvfb screen, kavro-server with the demo workspace on loopback, and the client started with
its accessibility bridge on. The tree is read through AT-SPI from this process only."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request

SESSION_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def wait_for(what, check, timeout=30.0, step=0.05, pump=None):
    """Polls check() until it returns something true, pumping pump() between tries."""
    deadline = time.monotonic() + timeout
    while True:
        if pump:
            pump()
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


class Session:
    def __init__(self, bin_dir, member="ada"):
        self.bin = bin_dir
        self.member = member
        self.tmp = tempfile.mkdtemp(prefix="ostrel-atspi-")
        self.procs = []
        self.env = {k: v for k, v in os.environ.items()
                    if k.lower() not in ("http_proxy", "https_proxy", "all_proxy")}
        self.env.update(no_proxy="127.0.0.1,localhost", XDG_RUNTIME_DIR=self._dir("run", 0o700),
                        HOME=self._dir("home"), OSTREL_DEVICE_DIR=self._dir("device"))
        self.data = self._dir("data")
        self.base = None

    def _dir(self, name, mode=0o755):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def _spawn(self, args, **kw):
        p = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def start(self):
        # Private session bus with no activatable services: no keyring prompt, no notifier.
        conf = os.path.join(self.tmp, "session.conf")
        with open(conf, "w") as f:
            f.write(SESSION_CONF.format(dir=self.tmp))
        bus = self._spawn(["dbus-daemon", f"--config-file={conf}", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        # Xvfb picks a free display and tells it on a pipe.
        r, w = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                    pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.env["DISPLAY"] = ":" + f.readline().strip()
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # This process reads the tree on the same buses.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = self.env["DISPLAY"]

        server_log = open(os.path.join(self.tmp, "server.log"), "w+")
        self._spawn([os.path.join(self.bin, "kavro-server"), "--data", self.data, "--demo",
                     "--listen", "127.0.0.1:0"], stdout=server_log, stderr=subprocess.STDOUT)

        def listening():
            server_log.seek(0)
            m = re.search(r"listening on (http://127\.0\.0\.1:\d+)", server_log.read())
            return m and m.group(1)
        self.base = wait_for("kavro-server to listen", listening, timeout=60)

        client_env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.client_log = open(os.path.join(self.tmp, "client.log"), "w+")
        self.client = subprocess.Popen([os.path.join(self.bin, "ostrel"), "--server", self.base], env=client_env,
                                       stdin=subprocess.DEVNULL, stdout=self.client_log, stderr=subprocess.STDOUT)
        self.procs.append(self.client)

    def code(self, member=None):
        out = subprocess.run([os.path.join(self.bin, "kavro-server"), "--data", self.data, "--print-code",
                              f"{member or self.member}@vennick.example"],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        return out.strip()

    def token(self, member=None):
        return self.http(None, "POST", "/auth/sso-exchange", {"code": self.code(member)})["access_token"]

    def http(self, token, method, path, body=None):
        req = urllib.request.Request(self.base + path, method=method,
                                     data=None if body is None else json.dumps(body).encode())
        req.add_header("Content-Type", "application/json")
        if token:
            req.add_header("Authorization", "Bearer " + token)
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(req, timeout=10) as r:
            raw = r.read()
        return json.loads(raw) if raw.strip() else {}

    def key(self, *keys):
        subprocess.run(["xdotool", "key", *keys], env=self.env, check=True)

    def log(self):
        self.client_log.seek(0)
        return self.client_log.read()

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)
