"""How the page keeps up in headless Chromium: starts the show, waits until Segment 4 (42 s)
and prints the frames per second the page sustains there and the share of each frame the
show's own work takes.

measure_frames.py --site DIR [--from S] [--seconds S]"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, PageServer  # noqa: E402

SAMPLE = "[performance.now(), veskViewer.page.frames, veskViewer.page.showMilliseconds]"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--from", dest="start", type=float, default=45.0, help="show seconds to wait first")
    parser.add_argument("--seconds", type=float, default=20.0, help="seconds to measure")
    args = parser.parse_args()
    server = PageServer(args.site)
    browser = Chromium()
    try:
        browser.call("Page.navigate", url=server.url + "veskviewer.html")
        if not browser.wait_for("window.veskViewer && veskViewer.state === 'ready'"):
            sys.exit("the page did not load")
        print("loaded in %.0f ms" % browser.evaluate("veskViewer.loadMilliseconds"))
        browser.call("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13)
        browser.call("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)
        if not browser.wait_for("veskViewer.state === 'playing' && veskViewer.page.frames > 0"):
            sys.exit("the show did not start")
        time.sleep(args.start)
        first = browser.evaluate(SAMPLE)
        time.sleep(args.seconds)
        last = browser.evaluate(SAMPLE)
    finally:
        browser.close()
        server.close()
    frames = last[1] - first[1]
    elapsed = last[0] - first[0]
    work = last[2] - first[2]
    print("%d frames in %.0f ms: %.1f frames per second" % (frames, elapsed, 1000.0 * frames / elapsed))
    print("the show's own work: %.2f ms a frame, %.0f%% of each frame" % (work / frames, 100.0 * work / elapsed))


if __name__ == "__main__":
    main()
