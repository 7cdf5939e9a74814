"""The browser page as a visitor uses it, in headless Chromium: a click starts the show, the
canvas shows Segment 1's first frame exactly as vesk-capture writes it, the sound runs, the
visitor's own files restart the show on them, Escape brings the start screen back, and the
control bar pauses, seeks, sets the volume and keeps its choices across a reload.

browser_test.py --site DIR --host-bin DIR --scratch DIR"""

import argparse
import base64
import glob
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, PageServer  # noqa: E402

WIDTH, HEIGHT = 320, 240

CANVAS_RGBA = """(() => {
  const copy = document.createElement("canvas");
  copy.width = 320;
  copy.height = 240;
  const context = copy.getContext("2d");
  context.drawImage(document.getElementById("canvas"), 0, 0);
  const rgba = context.getImageData(0, 0, 320, 240).data;
  let text = "";
  for (let i = 0; i < rgba.length; i += 8192)
    text += String.fromCharCode.apply(null, rgba.subarray(i, i + 8192));
  return btoa(text);
})()"""

# Half a second of what the show's sound node sends to the speakers, as its loudness.
SOUND_LEVEL = """(async () => {
  const sdl = veskViewer.module.SDL2;
  const analyser = sdl.audioContext.createAnalyser();
  analyser.fftSize = 2048;
  sdl.audio.scriptProcessorNode.connect(analyser);
  let loudest = 0;
  const samples = new Float32Array(analyser.fftSize);
  for (let i = 0; i < 10; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    analyser.getFloatTimeDomainData(samples);
    for (const s of samples) loudest = Math.max(loudest, Math.abs(s));
  }
  sdl.audio.scriptProcessorNode.disconnect(analyser);
  return {state: sdl.audioContext.state, loudest};
})()"""

START_SCREEN_SHOWN = """veskViewer.state === "ready" && !document.getElementById("start").hidden
  && document.getElementById("canvas").classList.contains("idle")"""


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def reference_frame(host_bin, data, out):
    """The frame vesk-capture writes at 1.0 s of show time, as 16-bit RGB565 pixels."""
    shutil.rmtree(out, ignore_errors=True)
    run([os.path.join(host_bin, "vesk-capture"), "--data", data, "--out", out, "--at", "1", "--raw",
         "--seconds", "1.5"])
    (frame,) = glob.glob(os.path.join(out, "frame-*.rgb16"))
    with open(frame, "rb") as f:
        return struct.unpack("<%dH" % (WIDTH * HEIGHT), f.read())


def canvas_frame(browser):
    """The canvas packed back into RGB565: any faithful widening of 565 truncates back to it."""
    rgba = base64.b64decode(browser.evaluate(CANVAS_RGBA))
    return tuple((rgba[i] >> 3) << 11 | (rgba[i + 1] >> 2) << 5 | rgba[i + 2] >> 3 for i in range(0, len(rgba), 4))


def differing_pixels(seen, expected):
    return [(i % WIDTH, i // WIDTH, "%04x" % a, "%04x" % b) for i, (a, b) in enumerate(zip(seen, expected)) if a != b]


class Checks:
    def __init__(self):
        self.failures = 0

    def expect(self, condition, what, detail=""):
        print(("ok      " if condition else "FAILED  ") + what + (": " + str(detail) if detail and not condition else ""))
        if not condition:
            self.failures += 1
        return condition


def shows_frame(checks, browser, expected, what):
    # About a second in (the display's rate is 60 Hz or so); the test card holds for 8 s, so
    # the moment need not be exact.
    checks.expect(browser.wait_for("veskViewer.state === 'playing' && veskViewer.page.frames >= 60"),
                  what + ": the show is playing", browser.evaluate("veskViewer.state"))
    differing = differing_pixels(canvas_frame(browser), expected)
    checks.expect(not differing, what + ": the canvas equals vesk-capture's frame at 1.0 s",
                  "%d pixels differ, first %s" % (len(differing), differing[:4]))


def files_in(folder):
    return sorted(glob.glob(os.path.join(os.path.abspath(folder), "*")))


def press_escape(browser):
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape", windowsVirtualKeyCode=27,
                     nativeVirtualKeyCode=27)


def click(browser, selector):
    browser.evaluate("document.querySelector(%r).click(); true" % selector)


def set_range(browser, selector, value):
    browser.evaluate("(() => { const r = document.querySelector(%r); r.value = %d;"
                     " r.dispatchEvent(new Event('input')); return true; })()" % (selector, value))


def control_bar(checks, browser, title):
    """The control bar on a running show: pause holds the frames and the show time, the seek
    bar takes the show to Segment 4, the volume reaches the show, and volume and reduced
    flashing are still chosen after a reload."""
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=title[0], y=title[1], button="left", clickCount=1)
    checks.expect(browser.wait_for("veskViewer.state === 'playing' && veskViewer.page.frames >= 30"),
                  "the show plays again")
    click(browser, "#play")
    checks.expect(browser.wait_for("veskViewer.module._pagePaused() === 1"), "the pause button pauses the show")
    held = "[veskViewer.page.frames, veskViewer.module._pageShownTime()]"
    before = browser.evaluate("new Promise((r) => setTimeout(() => r(%s), 200))" % held)
    after = browser.evaluate("new Promise((r) => setTimeout(() => r(%s), 1000))" % held)
    checks.expect(before == after, "paused, neither frames nor the show time move", (before, after))
    set_range(browser, "#seek", 45000)
    checks.expect(browser.wait_for("veskViewer.module._pageShownTime() >= 45000"),
                  "the seek bar takes the show to Segment 4", browser.evaluate("veskViewer.module._pageShownTime()"))
    click(browser, "#play")
    checks.expect(browser.wait_for("veskViewer.module._pagePaused() === 0 && veskViewer.module._pageShownTime() > 45500"),
                  "the play button plays on from there")
    set_range(browser, "#volume", 30)
    checks.expect(browser.wait_for("veskViewer.module._pageVolume() === 30"), "the volume reaches the show")
    click(browser, "#reduce-flashing")
    browser.call("Page.reload")
    loaded = False
    for _ in range(100):
        try:
            loaded = browser.wait_for("window.veskViewer && veskViewer.state === 'ready'")
            break
        except RuntimeError:  # asked while the old page was still going away
            time.sleep(0.1)
    checks.expect(loaded, "the page loads again")
    kept = browser.evaluate("[document.querySelector('#volume').value, document.querySelector('#reduce-flashing').checked]")
    checks.expect(kept == ["30", True], "volume and reduced flashing are kept across a reload", kept)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--host-bin", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    stand_in = reference_frame(args.host_bin, os.path.join(args.site, "data"), os.path.join(args.scratch, "stand-in"))
    other_data = os.path.join(args.scratch, "other-data")
    run([os.path.join(args.host_bin, "vesk-makedata"), "--title", "OTHER", other_data])
    other = reference_frame(args.host_bin, other_data, os.path.join(args.scratch, "other"))
    checks = Checks()
    checks.expect(len(differing_pixels(stand_in, other)) > 100, "the second data set's first frame differs visibly")

    server = PageServer(args.site)
    browser = Chromium()
    try:
        browser.call("Page.navigate", url=server.url + "veskviewer.html")
        checks.expect(browser.wait_for("window.veskViewer && veskViewer.state === 'ready'"),
                      "the page loads the show and its data", browser.evaluate("document.getElementById('status').textContent"))

        title = browser.evaluate("(() => { const r = document.querySelector('#start h1').getBoundingClientRect();"
                                 " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            browser.call("Input.dispatchMouseEvent", type=kind, x=title[0], y=title[1], button="left", clickCount=1)
        shows_frame(checks, browser, stand_in, "a click")
        sound = browser.evaluate(SOUND_LEVEL)
        checks.expect(sound["state"] == "running", "the AudioContext is running", sound["state"])
        checks.expect(sound["loudest"] > 0.01, "the module is rendering sound", sound["loudest"])

        # The visitor's own files, chosen while the show plays: it starts again on them.
        document = browser.call("DOM.getDocument")["root"]["nodeId"]
        file_input = browser.call("DOM.querySelector", nodeId=document, selector="#files")["nodeId"]
        browser.evaluate("veskViewer.startsBefore = veskViewer.page; true")
        browser.call("DOM.setFileInputFiles", nodeId=file_input, files=files_in(other_data))
        checks.expect(browser.wait_for("veskViewer.page !== veskViewer.startsBefore"), "the show starts again")
        shows_frame(checks, browser, other, "your own files")

        press_escape(browser)
        checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape ends the show and shows the start screen")

        # Files dropped on the start screen, here the stand-in set again, start the show on them.
        dropped = {"items": [], "files": files_in(os.path.join(args.site, "data")), "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            browser.call("Input.dispatchDragEvent", type=kind, x=title[0], y=title[1], data=dropped)
        shows_frame(checks, browser, stand_in, "dropped files")
        press_escape(browser)
        checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape again shows the start screen")

        control_bar(checks, browser, title)
        errors = browser.errors()
        checks.expect(not errors, "nothing is reported as an error", errors[:3])
    finally:
        browser.close()
        server.close()
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
