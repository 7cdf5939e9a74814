"""The browser page as a visitor uses it, in headless Chromium: a click starts the show, the
canvas shows Segment 1's first frame exactly as vesk-capture writes it, the sound runs, the
visitor's own files restart the show on them, and Escape brings the start screen back. Off the
happy path: files the show does not use are refused by name, damaged and empty packs end the
show with its messages in one panel and the next start works, a module libopenmpt cannot read
plays silently, quick drops end with the last one playing, and F12 or a button downloads the
frame on the screen. The first start warns of the flashes, no later one does. The control bar
pauses, seeks (a burst of a thousand seeks costs the show one), reads the clock, sets the
volume and keeps its choices across a reload; then on a phone (390x844, touch): every control
on the screen and working by finger, the bar shown and hidden by taps, a swipe seeking, the
keys listed by F1, H and a button, and the bar on a 320 px screen. Then the page on
vesk-capture's virtual clock: its canvas equals vesk-capture's frames at moments in every
segment, byte for byte.

browser_test.py --site DIR --host-bin DIR --scratch DIR
browser_test.py --site DIR --screenshots DIR   writes the README's pictures of the page instead"""

import argparse
import base64
import glob
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, PageServer  # noqa: E402

WIDTH, HEIGHT = 320, 240
# Show times compared on the virtual clock: the test card held and fading, the picture under
# film dirt, the sliding pictures with the sprite, the same under the growing dirt, and the 3D
# scene with its credits and flashes every few seconds, whose poses come from the show's own
# float functions.
VIRTUAL_CLOCK_TIMES = (1, 5, 9.5, 12.5, 17, 25, 30, 36, 38, 41, 42.5, 44, 45, 47.5, 49.5, 50, 53, 55.5, 58, 60,
                       62, 63, 65, 68)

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

# Half a second of what the show's sound node sends to the speakers, as its loudness, with
# the kind of node it is and what the node heard from the show's mixing thread by then.
SOUND_LEVEL = """(async () => {
  const module = veskViewer.module;
  const node = await module.audioNode;
  const analyser = module.audioContext.createAnalyser();
  analyser.fftSize = 2048;
  node.connect(analyser);
  let loudest = 0;
  const samples = new Float32Array(analyser.fftSize);
  for (let i = 0; i < 10; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    analyser.getFloatTimeDomainData(samples);
    for (const s of samples) loudest = Math.max(loudest, Math.abs(s));
  }
  node.disconnect(analyser);
  return {state: module.audioContext.state, loudest, worklet: node instanceof AudioWorkletNode,
          received: module.audioReceived || {frames: 0, sounding: 0}};
})()"""

FLASH_WARNING = "document.getElementById('flash-warning').textContent"
FLASH_WARNING_SHOWN = "!document.getElementById('flash-warning').hidden"

START_SCREEN_SHOWN = """veskViewer.state === "ready" && !document.getElementById("start").hidden
  && document.getElementById("canvas").classList.contains("idle")"""


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def reference_frames(host_bin, data, out, times):
    """The frames vesk-capture writes at these show times, in order, each as its frame number
    (counted from 1) and its 16-bit RGB565 pixels."""
    shutil.rmtree(out, ignore_errors=True)
    run([os.path.join(host_bin, "vesk-capture"), "--data", data, "--out", out, "--raw",
         "--at", ",".join(map(str, times)), "--seconds", str(max(times) + 0.5)])
    frames = []
    for frame in sorted(glob.glob(os.path.join(out, "frame-*.rgb16"))):
        with open(frame, "rb") as f:
            frames.append((int(os.path.basename(frame)[6:12]), struct.unpack("<%dH" % (WIDTH * HEIGHT), f.read())))
    assert len(frames) == len(times), "vesk-capture wrote %d frames for %d times" % (len(frames), len(times))
    return frames


def reference_frame(host_bin, data, out):
    """The frame vesk-capture writes at 1.0 s of show time."""
    return reference_frames(host_bin, data, out, (1,))[0][1]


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


def settles_on_frame(checks, browser, expected, what, seconds=30):
    """As shows_frame, where the page may first play an earlier set of the files given: the
    canvas comes to show the frame within the time given."""
    deadline = time.monotonic() + seconds
    differing = None
    while time.monotonic() < deadline:
        if browser.evaluate("veskViewer.state === 'playing' && veskViewer.page.frames >= 60"):
            differing = differing_pixels(canvas_frame(browser), expected)
            if not differing:
                break
        time.sleep(0.2)
    checks.expect(differing == [], what + ": the canvas comes to equal vesk-capture's frame at 1.0 s",
                  "no frame" if differing is None else "%d pixels differ, first %s" % (len(differing), differing[:4]))


def files_in(folder):
    return sorted(glob.glob(os.path.join(os.path.abspath(folder), "*")))


def png_frame(path):
    """A downloaded PNG of the canvas (8-bit RGB or RGBA) packed back into RGB565."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    chunks, at = {}, 8
    while at < len(data):
        (size,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + size]
        at += 12 + size
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert depth == 8 and colour in (2, 6) and (width, height) == (WIDTH, HEIGHT), (width, height, depth, colour)
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up, up_left = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        rows.append(row)
        previous = row
    pixels = b"".join(rows)
    return tuple((pixels[i] >> 3) << 11 | (pixels[i + 1] >> 2) << 5 | pixels[i + 2] >> 3
                 for i in range(0, len(pixels), channels))


def own_files(scratch, name, data, changes):
    """A copy of the data in DATA with some files replaced: {file name: bytes}."""
    folder = os.path.join(scratch, name)
    shutil.copytree(data, folder, dirs_exist_ok=True)
    for file, contents in changes.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(contents)
    return folder


def click(browser, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def centre_of(browser, selector):
    return browser.evaluate("(() => { const r = document.querySelector(%r).getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % selector)


def choose(browser, paths):
    document = browser.call("DOM.getDocument")["root"]["nodeId"]
    file_input = browser.call("DOM.querySelector", nodeId=document, selector="#files")["nodeId"]
    browser.call("DOM.setFileInputFiles", nodeId=file_input, files=paths)


def drop(browser, x, y, paths):
    """Drops the files on the page at (x, y), once the page has the drop. Headless Chromium's
    emulated drags now and then lose a drop that follows another closely, or leave the page
    taken for hidden (which then gets no animation frames): a real drop does neither."""
    seen = browser.evaluate("window.dropsSeen === undefined && (window.dropsSeen = 0,"
                            " addEventListener('drop', () => ++window.dropsSeen, true)); window.dropsSeen")
    dropped = {"items": [], "files": paths, "dragOperationsMask": 1}
    for _ in range(3):
        for kind in ("dragEnter", "dragOver", "drop"):
            browser.call("Input.dispatchDragEvent", type=kind, x=x, y=y, data=dropped)
        browser.call("Page.bringToFront")
        if browser.wait_for("window.dropsSeen > %d" % seen, 5):
            return


def restarts(browser, action):
    """Runs the action and waits until a new instance of the show has started."""
    browser.evaluate("veskViewer.startsBefore = veskViewer.page; true")
    action()
    return browser.wait_for("veskViewer.page !== veskViewer.startsBefore")


MESSAGES = "document.getElementById('messages').hidden ? '' : document.getElementById('messages').textContent"


def downloaded(folder, count):
    """The PNG files in FOLDER once there are COUNT of them, complete."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        names = sorted(glob.glob(os.path.join(folder, "*.png")))
        if len(names) >= count and not glob.glob(os.path.join(folder, "*.crdownload")):
            return names
        time.sleep(0.1)
    return sorted(glob.glob(os.path.join(folder, "*.png")))


def press_escape(browser):
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape", windowsVirtualKeyCode=27,
                     nativeVirtualKeyCode=27)


def bad_files(checks, browser, scratch, data, stand_in):
    """Files the show does not use, a damaged and an empty pack, unreadable modules: each
    said on the page, none leaving it stuck."""
    notes = os.path.join(scratch, "notes.txt")
    with open(notes, "w") as f:
        f.write("not the show's\n")
    choose(browser, [notes])
    refused = "notes.txt is not one of datas.pac, the alpha map MAT12A.JPG or Musiques.mo3."
    checks.expect(browser.wait_for("(%s).includes(%r)" % (MESSAGES, refused)), "an unrelated file is refused by name",
                  browser.evaluate(MESSAGES))
    checks.expect(browser.evaluate(START_SCREEN_SHOWN), "nothing starts on an unrelated file")

    with open(os.path.join(data, "datas.pac"), "rb") as f:
        pack = f.read()
    damaged = own_files(scratch, "damaged", data, {"datas.pac": pack[:len(pack) // 4]})
    checks.expect(restarts(browser, lambda: choose(browser, [os.path.join(damaged, "datas.pac")])),
                  "a damaged pack starts the show")
    checks.expect(browser.wait_for(START_SCREEN_SHOWN), "the damaged pack's end shows the start screen")
    shown = browser.evaluate(MESSAGES)
    checks.expect("datas.pac: the file is cut short: it holds %d bytes" % (len(pack) // 4) in shown and
                  "status 1, on your files " in shown, "the show's message and its end are shown in the panel", shown)
    checks.expect("status 1" in browser.evaluate("document.getElementById('status').textContent"),
                  "the status says how the show ended")

    # Back to the stand-in data, without reloading the page: it plays again.
    stand_in_button = centre_of(browser, "#stand-in")
    checks.expect(restarts(browser, lambda: click(browser, *stand_in_button)), "the stand-in control starts the show")
    shows_frame(checks, browser, stand_in, "back to the stand-in data after a damaged pack")
    checks.expect(not browser.evaluate(FLASH_WARNING_SHOWN), "a later start does not warn of the flashes")
    checks.expect(browser.evaluate("veskViewer.own.size === 0 && document.getElementById('messages').hidden"),
                  "the stand-in control forgets the own files and the last messages")
    press_escape(browser)
    checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape shows the start screen")

    # An empty pack: the show reports every picture it cannot find, then ends; one panel
    # holds the first few and a count, and no dialog is ever opened.
    empty = own_files(scratch, "empty", data, {"datas.pac": b""})
    checks.expect(restarts(browser, lambda: choose(browser, [os.path.join(empty, "datas.pac")])),
                  "an empty pack starts the show")
    checks.expect(browser.wait_for(START_SCREEN_SHOWN), "the empty pack's end shows the start screen")
    count = browser.evaluate("veskViewer.messages.length")
    items = browser.evaluate("document.querySelectorAll('#messages li').length")
    shown = browser.evaluate(MESSAGES)
    checks.expect(count > 50 and items == 3 and ("and %d more messages" % (count - 3)) in shown,
                  "an empty pack's messages: the first three and a count", (count, items, shown))
    checks.expect("MIRE.JPG" in shown, "the messages name the entries", shown)
    with browser.lock:
        dialogs = [e for e in browser.events if e.get("method") == "Page.javascriptDialogOpening"]
    checks.expect(not dialogs, "no dialog is opened", dialogs[:2])

    # A click anywhere on the stage starts the show, here beside the start screen.
    checks.expect(restarts(browser, lambda: click(browser, *centre_of(browser, "#stand-in"))), "the stand-in again")
    press_escape(browser)
    checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape shows the start screen")
    checks.expect(restarts(browser, lambda: click(browser, 8, 8)), "a click on the stage beside the start screen starts the show")
    shows_frame(checks, browser, stand_in, "a click on the stage")

    # Modules libopenmpt cannot read: the show plays silently, as on the desktop.
    with open(os.path.join(data, "MAT12A.JPG"), "rb") as f:
        jpeg = f.read()
    for what, contents in (("empty", b""), ("a JPEG", jpeg), ("zero-filled", bytes(300000))):
        folder = own_files(scratch, "module-" + what.replace(" ", "-"), data, {"Musiques.mo3": contents})
        checks.expect(restarts(browser, lambda: choose(browser, [os.path.join(folder, "Musiques.mo3")])),
                      "a Musiques.mo3 that is %s starts the show" % what)
        shows_frame(checks, browser, stand_in, "a Musiques.mo3 that is " + what)
    press_escape(browser)
    checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape ends the show on an unreadable module")


def quick_drops(checks, browser, args, title, other_data, other):
    """Own files named like the instance's own folders, three drops in quick succession,
    and the frame downloaded by F12 and by the page's button."""
    dev_tmp = own_files(args.scratch, "dev-tmp", other_data, {"dev": b"d", "tmp": b"t"})
    checks.expect(restarts(browser, lambda: choose(browser, files_in(dev_tmp))), "files named dev and tmp start the show")
    shows_frame(checks, browser, other, "files named dev and tmp beside the show's")
    checks.expect("dev, tmp are not one of" in browser.evaluate(MESSAGES), "dev and tmp are refused by name",
                  browser.evaluate(MESSAGES))

    third_data = os.path.join(args.scratch, "third-data")
    run([os.path.join(args.host_bin, "vesk-makedata"), "--title", "THIRD", third_data])
    third = reference_frame(args.host_bin, third_data, os.path.join(args.scratch, "third"))
    checks.expect(len(differing_pixels(third, other)) > 100, "the third data set's first frame differs visibly")

    def three_drops():
        for folder in (os.path.join(args.site, "data"), other_data, third_data):
            drop(browser, title[0], title[1], files_in(folder))

    checks.expect(restarts(browser, three_drops), "three quick drops start the show")
    # Each drop is read in turn, so the show may start on an earlier one before the last is in.
    settles_on_frame(checks, browser, third, "the last of three quick drops")
    time.sleep(1)
    checks.expect(browser.evaluate("veskViewer.state") == "playing", "the last drop keeps playing",
                  browser.evaluate("veskViewer.state"))

    downloads = os.path.join(args.scratch, "downloads")
    os.makedirs(downloads)
    browser.call_browser("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", type=kind, key="F12", code="F12", windowsVirtualKeyCode=123,
                     nativeVirtualKeyCode=123)
    pictures = downloaded(downloads, 1)
    # Named to the second, as the desktop's are: the next second's picture is another file.
    time.sleep(1.1)
    click(browser, *centre_of(browser, "#save-frame"))
    pictures = downloaded(downloads, 2)
    checks.expect(len(pictures) == 2 and all(os.path.basename(p).startswith("veskviewer-") for p in pictures),
                  "F12 and the button each download a PNG", pictures)
    for picture in pictures:
        differing = differing_pixels(png_frame(picture), third)
        checks.expect(not differing, os.path.basename(picture) + " holds the frame on the screen",
                      "%d pixels differ, first %s" % (len(differing), differing[:4]))
    press_escape(browser)
    checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape shows the start screen after the downloads")


def compare_on_virtual_clock(checks, browser, url, references):
    """The page on the virtual clock, held at each of vesk-capture's frames in turn."""
    browser.call("Page.navigate", url=url + "veskviewer.html?clock=virtual")
    checks.expect(browser.wait_for("window.veskViewer && veskViewer.state === 'ready'"),
                  "on the virtual clock: the page loads")
    browser.evaluate("veskViewer.runTo(%d); true" % references[0][0])
    for kind in ("keyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter", windowsVirtualKeyCode=13)
    for i, ((frame, expected), seconds) in enumerate(zip(references, VIRTUAL_CLOCK_TIMES)):
        what = "on the virtual clock at %g s (frame %d)" % (seconds, frame)
        if i > 0:
            browser.evaluate("veskViewer.runTo(%d); true" % frame)
        if not checks.expect(browser.wait_for("veskViewer.heldAt === %d" % frame, 240), what + ": the show holds there",
                             browser.evaluate("[veskViewer.state, veskViewer.page && veskViewer.page.frames]")):
            return
        differing = differing_pixels(canvas_frame(browser), expected)
        checks.expect(not differing, what + ": the canvas equals vesk-capture's frame",
                      "%d pixels differ, first %s" % (len(differing), differing[:4]))


def click_element(browser, selector):
    browser.evaluate("document.querySelector(%r).click(); true" % selector)


def set_range(browser, selector, value):
    browser.evaluate("(() => { const r = document.querySelector(%r); r.value = %d;"
                     " r.dispatchEvent(new Event('input')); return true; })()" % (selector, value))


# A thousand seeks in one turn of the page's loop, ending at %d ms; the seeks that reach the
# show are kept in seeksSent.
SEEK_BURST = """(() => {
  const module = veskViewer.module;
  let set = module._pageSetTime;
  window.seeksSent = [];
  // The glue's stub of an export puts the export itself in its place at the first call.
  Object.defineProperty(module, "_pageSetTime", {
    get: () => (ms) => { seeksSent.push(ms); return set(ms); },
    set: (bound) => (set = bound),
  });
  const seek = document.getElementById("seek");
  for (let i = 1; i <= 1000; ++i) {
    seek.value = %d * i / 1000;
    seek.dispatchEvent(new Event("input"));
  }
  return true;
})()"""


def clock_text(ms):
    """The bar's clock at a show time: rounded once to tenths, then split."""
    tenths = (ms + 50) // 100
    segment = 1 + sum(ms >= start for start in (10000, 19000, 42000))
    return "Segment %d, %d:%04.1f" % (segment, tenths // 600, tenths % 600 / 10)


def reload(browser):
    browser.call("Page.reload")
    for _ in range(100):
        try:
            return browser.wait_for("window.veskViewer && veskViewer.state === 'ready'")
        except RuntimeError:  # asked while the old page was still going away
            time.sleep(0.1)
    return False


def select_option(browser, selector, value):
    browser.evaluate("(() => { const s = document.querySelector(%r); s.value = %r;"
                     " s.dispatchEvent(new Event('change')); return true; })()" % (selector, value))


def control_bar(checks, browser, title, downloads):
    """The control bar on a running show: pause holds the frames and the show time, a burst
    of seeks takes the show to Segment 4 with one seek, the clock reads minute boundaries, the
    volume and the render scale reach the show, and volume, reduced flashing and the render
    scale are still chosen after a reload,
    here on a phone."""
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=title[0], y=title[1], button="left", clickCount=1)
    checks.expect(browser.wait_for("veskViewer.state === 'playing' && veskViewer.page.frames >= 30"),
                  "the show plays again")
    click_element(browser, "#play")
    checks.expect(browser.wait_for("veskViewer.module._pagePaused() === 1"), "the pause button pauses the show")
    held = "[veskViewer.page.frames, veskViewer.module._pageShownTime()]"
    before = browser.evaluate("new Promise((r) => setTimeout(() => r(%s), 200))" % held)
    after = browser.evaluate("new Promise((r) => setTimeout(() => r(%s), 1000))" % held)
    checks.expect(before == after, "paused, neither frames nor the show time move", (before, after))
    browser.evaluate(SEEK_BURST % 45000)
    checks.expect(browser.wait_for("veskViewer.module._pageShownTime() >= 45000"),
                  "a burst of seeks takes the show to Segment 4", browser.evaluate("veskViewer.module._pageShownTime()"))
    checks.expect(browser.evaluate("seeksSent") == [45000], "of a thousand seeks, the show is sent the last",
                  browser.evaluate("seeksSent.length"))
    # 59.96 s once read "0:60.0".
    browser.evaluate("veskViewer.module._pageSetTime(59960); true")
    shown = browser.wait_for("(() => { const t = veskViewer.module._pageShownTime(); return t > 59000 && t; })()")
    text = browser.wait_for("(() => { const t = document.getElementById('time').textContent;"
                            " return t === %r && t; })()" % clock_text(shown or 0), 5)
    checks.expect(text == clock_text(shown or 0) and text.endswith("1:00.0"), "the clock at 59.96 s",
                  (shown, browser.evaluate("document.getElementById('time').textContent")))
    browser.evaluate("veskViewer.module._pageSetTime(45000); true")
    checks.expect(browser.wait_for("veskViewer.module._pageShownTime() < 46000"), "back to 45 s")
    click_element(browser, "#play")
    checks.expect(browser.wait_for("veskViewer.module._pagePaused() === 0 && veskViewer.module._pageShownTime() > 45500"),
                  "the play button plays on from there")
    set_range(browser, "#volume", 30)
    checks.expect(browser.wait_for("veskViewer.module._pageVolume() === 30"), "the volume reaches the show")
    select_option(browser, "#render-scale", "2")
    checks.expect(browser.wait_for("veskViewer.module._pageRenderScale() === 2"
                                   " && document.getElementById('canvas').width === 640"),
                  "the render scale reaches the show, whose canvas takes the 640x480 frame",
                  browser.evaluate("document.getElementById('canvas').width"))
    click_element(browser, "#reduce-flashing")
    checks.expect(not browser.evaluate(FLASH_WARNING_SHOWN), "no start since the first warned of the flashes")
    # The reload is the phone's: a narrow screen, a finger.
    browser.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True)
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    checks.expect(reload(browser), "the page loads again, on a phone")
    kept = browser.evaluate("[document.querySelector('#volume').value, document.querySelector('#reduce-flashing').checked,"
                            " document.querySelector('#render-scale').value]")
    checks.expect(kept == ["30", True, "2"], "volume, reduced flashing and the render scale are kept across a reload",
                  kept)
    try:
        phone(checks, browser, downloads)
    finally:
        browser.call("Emulation.setTouchEmulationEnabled", enabled=False)
        browser.call("Emulation.clearDeviceMetricsOverride")


def touch(browser, points):
    """One finger along the points: down at the first, moved through the rest, lifted."""
    (x, y), rest = points[0], points[1:]
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    for x, y in rest:
        browser.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": x, "y": y}])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def tap(browser, selector):
    touch(browser, [centre_of(browser, selector)])


def key(browser, name, code, virtual, text=None):
    browser.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", key=name, code=code,
                 windowsVirtualKeyCode=virtual, nativeVirtualKeyCode=virtual, **({"text": text} if text else {}))
    browser.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=code, windowsVirtualKeyCode=virtual,
                 nativeVirtualKeyCode=virtual)


CONTROLS = ("#play", "#seek", "#time", "#mute", "#volume", "label.choice", "#render-choice", "#show-keys", "#save-frame",
            "#fullscreen")
# Each control's box, the canvas's and the window's, in CSS pixels.
LAYOUT = """(() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  return { window: [innerWidth, innerHeight], canvas: box(document.getElementById("canvas")),
           bar: box(document.getElementById("controls")),
           controls: Object.fromEntries(%s.map((s) => [s, box(document.querySelector(s))])) };
})()""" % list(CONTROLS)


def fits(checks, browser, what):
    """Every control inside the window, touch-sized and on no other; the canvas 4:3, as wide
    as the window or as tall as the room above the bar."""
    layout = browser.evaluate(LAYOUT)
    width, height = layout["window"]
    boxes = layout["controls"]
    outside = [s for s, (l, t, r, b) in boxes.items() if l < 0 or t < 0 or r > width + 0.5 or b > height + 0.5]
    checks.expect(not outside, what + ": every control is on the screen", (layout["window"], outside, boxes))
    small = [s for s, (l, t, r, b) in boxes.items() if s != "#time" and (r - l < 44 or b - t < 44)]
    checks.expect(not small, what + ": every control is at least 44 px square", [(s, boxes[s]) for s in small])
    overlapping = [(a, b) for i, a in enumerate(CONTROLS) for b in CONTROLS[i + 1:]
                   if min(boxes[a][2], boxes[b][2]) > max(boxes[a][0], boxes[b][0])
                   and min(boxes[a][3], boxes[b][3]) > max(boxes[a][1], boxes[b][1])]
    checks.expect(not overlapping, what + ": no control overlaps another", overlapping)
    l, t, r, b = layout["canvas"]
    room = layout["bar"][1]
    checks.expect(abs((r - l) * 3 - (b - t) * 4) < 4 and b <= room + 0.5 and
                  (abs(r - l - width) < 1 or abs(b - t - room) < 1),
                  what + ": the canvas is 4:3 and fills the room above the bar", (layout["canvas"], width, room))


def phone(checks, browser, downloads):
    """The page at 390x844 by finger: every control on the screen and working, taps on the
    picture show the bar and pause, a swipe seeks, the seek bar dragged, F1, H and the Keys
    button list the keys; the bar on a 320 px screen."""
    disabled = browser.evaluate("[document.getElementById('save-frame').disabled, document.getElementById('fullscreen').disabled]")
    checks.expect(disabled == [True, True], "on the start screen, saving the frame and full screen are disabled", disabled)
    tap(browser, "#start h1")
    checks.expect(browser.wait_for("veskViewer.state === 'playing' && veskViewer.page.frames >= 30"),
                  "on a phone: a tap starts the show")
    fits(checks, browser, "at 390x844")
    checks.expect(browser.evaluate("!document.getElementById('save-frame').disabled && !document.getElementById('fullscreen').disabled"),
                  "the show running, saving the frame and full screen are enabled")

    paused = "veskViewer.module._pagePaused()"
    bar_hidden = "document.getElementById('controls').classList.contains('hidden')"
    tap(browser, "#canvas")
    checks.expect(browser.wait_for(paused + " === 1"), "a tap on the picture with the bar shown pauses")
    tap(browser, "#play")
    checks.expect(browser.wait_for(paused + " === 0"), "a tap on the play button plays on")
    checks.expect(browser.wait_for(bar_hidden, 15), "playing, the bar hides a while after the last touch")
    tap(browser, "#canvas")
    checks.expect(browser.evaluate("!(%s) && %s === 0" % (bar_hidden, paused)),
                  "a tap on the picture with the bar hidden shows it and plays on")
    tap(browser, "#play")
    checks.expect(browser.wait_for(paused + " === 1"), "a tap on the pause button pauses")

    # A swipe across most of the picture, paused: the show goes on by that share of 30 s.
    left, top, right, bottom = browser.evaluate(LAYOUT)["canvas"]
    y = (top + bottom) / 2
    # Seeks go to a tenth of a second.
    near = "Math.abs(veskViewer.module._pageShownTime() - %d) <= 200"
    before = browser.evaluate("veskViewer.module._pageShownTime()")
    touch(browser, [(left + 40 + i * 30, y) for i in range(11)])
    ahead = before + 300 / (right - left) * 30000
    checks.expect(browser.wait_for(near % ahead), "a swipe to the right goes on by its share of 30 s",
                  (before, ahead, browser.evaluate("veskViewer.module._pageShownTime()")))
    touch(browser, [(right - 40 - i * 30, y) for i in range(11)])
    checks.expect(browser.wait_for(near % before), "a swipe to the left as far goes back",
                  (before, browser.evaluate("veskViewer.module._pageShownTime()")))

    # The seek bar dragged by a finger from near its start to three quarters of it.
    left, top, right, bottom = browser.evaluate(LAYOUT)["controls"]["#seek"]
    y = (top + bottom) / 2
    touch(browser, [(left + (right - left) * share / 20, y) for share in range(1, 16)])
    dragged = browser.wait_for("(() => { const t = veskViewer.module._pageShownTime(); return t > 50000 && t < 66000 && t; })()")
    checks.expect(dragged, "the seek bar follows a finger to three quarters of the show",
                  browser.evaluate("veskViewer.module._pageShownTime()"))

    left, top, right, bottom = browser.evaluate(LAYOUT)["controls"]["#volume"]
    touch(browser, [(left + 2, (top + bottom) / 2)])
    checks.expect(browser.wait_for("veskViewer.module._pageVolume() <= 10"), "a tap at the volume's start turns it down",
                  browser.evaluate("veskViewer.module._pageVolume()"))
    tap(browser, "#mute")
    checks.expect(browser.wait_for("veskViewer.module._pageMuted() === 1"), "a tap on Mute mutes")
    tap(browser, "#mute")
    checks.expect(browser.wait_for("veskViewer.module._pageMuted() === 0"), "a tap on Sound on plays the sound again")
    tap(browser, "label.choice")
    checks.expect(browser.evaluate("localStorage.getItem('veskviewer.reduceFlashing')") == "false",
                  "a tap on reduced flashing turns it off")
    key(browser, "f", "KeyF", 70, "f")
    checks.expect(browser.evaluate("document.getElementById('reduce-flashing').checked && "
                                   "localStorage.getItem('veskviewer.reduceFlashing') === 'true'"), "F turns it on")

    keys_shown = "!document.getElementById('keys').hidden"
    key(browser, "F1", "F1", 112)
    checks.expect(browser.evaluate(keys_shown), "F1 shows the keys")
    shown = browser.evaluate("(() => { const r = document.getElementById('keys').getBoundingClientRect();"
                             " return [r.left, r.top, r.right, r.bottom, document.getElementById('keys').textContent]; })()")
    checks.expect(shown[0] >= 0 and shown[1] >= 0 and shown[2] <= 390 and shown[3] <= 844, "the keys fit the screen", shown[:4])
    checks.expect(all(k in shown[4] for k in ("Space", "Page Up", "F12", "Escape", "reduced flashing")),
                  "the list names the keys", shown[4])
    key(browser, "h", "KeyH", 72, "h")
    checks.expect(not browser.evaluate(keys_shown), "H hides them")
    checks.expect(browser.evaluate(paused + " === 1 && veskViewer.state === 'playing'"), "F1 and H leave the show as it was")
    tap(browser, "#show-keys")
    checks.expect(browser.evaluate(keys_shown), "the Keys button shows them")
    tap(browser, "#keys .close")
    checks.expect(not browser.evaluate(keys_shown), "their close button hides them")

    saved = len(downloaded(downloads, 0))
    tap(browser, "#save-frame")
    checks.expect(len(downloaded(downloads, saved + 1)) == saved + 1, "a tap on Save the frame downloads it")
    label = "document.getElementById('fullscreen').textContent"
    tap(browser, "#fullscreen")
    checks.expect(browser.wait_for("%s === 'Leave full screen' && !!document.fullscreenElement" % label, 10),
                  "a tap on Full screen: the page is full screen", browser.evaluate(label))
    tap(browser, "#fullscreen")
    checks.expect(browser.wait_for("%s === 'Full screen' && !document.fullscreenElement" % label, 10),
                  "a tap on Leave full screen: back", browser.evaluate(label))
    clock = browser.evaluate("document.getElementById('time').textContent")
    checks.expect(clock == clock_text(browser.evaluate("veskViewer.module._pageShownTime()")), "the clock names the segment", clock)

    browser.call("Emulation.setDeviceMetricsOverride", width=320, height=568, deviceScaleFactor=2, mobile=True)
    browser.wait_for("innerWidth === 320")
    browser.evaluate("new Promise(requestAnimationFrame).then(() => true)")
    fits(checks, browser, "at 320x568")
    press_escape(browser)
    checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape ends the show on the phone")


# The README's pictures of the page: its name, the window's size and the picture's scale.
SCREENSHOTS = (("page-390.png", 390, 844, 1), ("page-768.png", 768, 1024, 0.5), ("page-1920.png", 1920, 1080, 0.5))


def screenshots(site, folder):
    """The page at a phone's, a tablet's and a desktop's width, paused in Segment 3 with the
    keys listed on the tablet, each PNG compressed by ImageMagick with every setting given."""
    server = PageServer(site)
    browser = Chromium()
    try:
        browser.call("Page.navigate", url=server.url + "veskviewer.html")
        if not browser.wait_for("window.veskViewer && veskViewer.state === 'ready'"):
            sys.exit("the page did not load")
        browser.evaluate("localStorage.setItem('veskviewer.reduceFlashing', 'false'); true")
        click(browser, *centre_of(browser, "#start h1"))
        browser.wait_for("veskViewer.state === 'playing' && veskViewer.page.frames >= 10")
        browser.evaluate("veskViewer.module._pageTogglePause(); veskViewer.module._pageSetTime(30000); true")
        browser.wait_for("veskViewer.module._pagePaused() === 1 && veskViewer.module._pageShownTime() === 30000")
        os.makedirs(folder, exist_ok=True)
        for name, width, height, scale in SCREENSHOTS:
            browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                         mobile=width < 1000)
            browser.wait_for("innerWidth === %d" % width)
            browser.evaluate("document.getElementById('keys').hidden = %s; true" % ("false" if width == 768 else "true"))
            # Two frames: the canvas refitted, then drawn.
            browser.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))).then(() => true)")
            shot = browser.call("Page.captureScreenshot", format="png",
                                clip={"x": 0, "y": 0, "width": width, "height": height, "scale": scale})
            raw = os.path.join(folder, name + ".raw.png")
            with open(raw, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            subprocess.run(["convert", raw, "-strip", "-define", "png:exclude-chunks=date,time", "-depth", "8",
                            "-define", "png:compression-level=9", "-define", "png:compression-filter=5",
                            "-define", "png:compression-strategy=1", "PNG24:" + os.path.join(folder, name)], check=True)
            os.remove(raw)
            print("wrote " + os.path.join(folder, name))
    finally:
        browser.close()
        server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--host-bin")
    parser.add_argument("--scratch")
    parser.add_argument("--screenshots", metavar="DIR", help="write the README's pictures of the page into DIR instead")
    args = parser.parse_args()
    if args.screenshots:
        screenshots(args.site, args.screenshots)
        return 0
    if not args.host_bin or not args.scratch:
        parser.error("--host-bin and --scratch are needed to test the page")

    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    stand_in = reference_frame(args.host_bin, os.path.join(args.site, "data"), os.path.join(args.scratch, "stand-in"))
    other_data = os.path.join(args.scratch, "other-data")
    run([os.path.join(args.host_bin, "vesk-makedata"), "--title", "OTHER", other_data])
    other = reference_frame(args.host_bin, other_data, os.path.join(args.scratch, "other"))
    checks = Checks()
    checks.expect(len(differing_pixels(stand_in, other)) > 100, "the second data set's first frame differs visibly")
    on_virtual_clock = reference_frames(args.host_bin, os.path.join(args.site, "data"),
                                        os.path.join(args.scratch, "virtual-clock"), VIRTUAL_CLOCK_TIMES)

    server = PageServer(args.site)
    browser = Chromium()
    try:
        browser.call("Page.navigate", url=server.url + "veskviewer.html")
        checks.expect(browser.wait_for("window.veskViewer && veskViewer.state === 'ready'"),
                      "the page loads the show and its data", browser.evaluate("document.getElementById('status').textContent"))

        title = centre_of(browser, "#start h1")
        click(browser, *title)
        shows_frame(checks, browser, stand_in, "a click")
        checks.expect(browser.evaluate(FLASH_WARNING_SHOWN) and "press F" in browser.evaluate(FLASH_WARNING),
                      "the first start warns of the flashes over the picture", browser.evaluate(FLASH_WARNING))
        checks.expect(browser.evaluate("localStorage.getItem('veskviewer.reduceFlashing')") == "false",
                      "the first start stores the choice")
        sound = browser.evaluate(SOUND_LEVEL)
        checks.expect(sound["state"] == "running", "the AudioContext is running", sound["state"])
        checks.expect(sound["loudest"] > 0.01, "the module is rendering sound", sound["loudest"])
        checks.expect(sound["worklet"], "the sound plays in an AudioWorkletNode")
        checks.expect(sound["received"]["sounding"] > 0, "the show's mixed sound reaches the worklet", sound["received"])

        # The visitor's own files, chosen while the show plays: it starts again on them.
        checks.expect(restarts(browser, lambda: choose(browser, files_in(other_data))), "the show starts again")
        shows_frame(checks, browser, other, "your own files")
        checks.expect(browser.wait_for("!(%s)" % FLASH_WARNING_SHOWN, 15), "the flashing warning goes after a few seconds")

        press_escape(browser)
        checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape ends the show and shows the start screen")

        # Files dropped on the start screen, here the stand-in set again, start the show on them.
        drop(browser, title[0], title[1], files_in(os.path.join(args.site, "data")))
        shows_frame(checks, browser, stand_in, "dropped files")
        press_escape(browser)
        checks.expect(browser.wait_for(START_SCREEN_SHOWN), "Escape again shows the start screen")
        bad_files(checks, browser, args.scratch, os.path.join(args.site, "data"), stand_in)
        quick_drops(checks, browser, args, title, other_data, other)
        control_bar(checks, browser, title, os.path.join(args.scratch, "downloads"))
        # The control bar's choices kept across the reload are forgotten: the comparison
        # below takes the show as it plays by default.
        browser.evaluate("localStorage.clear(); true")
        compare_on_virtual_clock(checks, browser, server.url, on_virtual_clock)
        errors = browser.errors()
        checks.expect(not errors, "nothing is reported as an error", errors[:3])
    finally:
        browser.close()
        server.close()
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
