"""Debian's Chromium, headless, driven over its DevTools protocol on a pipe, and a local
server for the page. Standard library only."""

import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class PageServer:
    """Serves a folder on 127.0.0.1 at a free port, on a thread of its own."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class IsolatingHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the page cross-origin isolated: only then may it share its memory with its
    sound thread and its audio worklet."""

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


class QuietHandler(IsolatingHandler):
    def log_message(self, *args):
        pass


class Chromium:
    """One headless browser with one page; `call` sends a command to that page."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="vesk-chromium-")
        flags = [
            "--headless=new", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
            "--autoplay-policy=no-user-gesture-required",
            "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
            "--no-first-run", "--no-default-browser-check", "--disable-extensions",
            "--window-size=1024,768",
        ]
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def pipe_fds():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(
            ["/usr/bin/chromium", *flags, "about:blank"], preexec_fn=pipe_fds, pass_fds=(3, 4),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.replies = {}
        self.events = []
        self.lock = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        targets = self._send("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self._send("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "DOM"):
            self.call(domain + ".enable")

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                reply = json.loads(message)
                with self.lock:
                    if "id" in reply:
                        self.replies[reply["id"]] = reply
                    else:
                        self.events.append(reply)
                    self.lock.notify_all()
        with self.lock:
            self.lock.notify_all()

    def _send(self, method, session=None, **params):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        with self.lock:
            if not self.lock.wait_for(lambda: ident in self.replies or self.process.poll() is not None, 60):
                raise RuntimeError(method + ": no reply from Chromium")
            if ident not in self.replies:
                raise RuntimeError(method + ": Chromium ended")
            reply = self.replies.pop(ident)
        if "error" in reply:
            raise RuntimeError("%s: %s" % (method, reply["error"]))
        return reply["result"]

    def call(self, method, **params):
        return self._send(method, self.session, **params)

    def call_browser(self, method, **params):
        """A command to the browser itself rather than its page (downloads, for one)."""
        return self._send(method, **params)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page; promises are awaited."""
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, seconds=60):
        """Polls until the expression is true; its last value otherwise, after `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            value = self.evaluate(expression)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.1)

    def errors(self):
        """What the page reported as errors: console errors and uncaught exceptions."""
        with self.lock:
            return [e["params"] for e in self.events
                    if e.get("method") == "Runtime.exceptionThrown"
                    or (e.get("method") == "Runtime.consoleAPICalled" and e["params"]["type"] == "error")]

    def close(self):
        try:
            self._send("Browser.close")
        except RuntimeError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)
