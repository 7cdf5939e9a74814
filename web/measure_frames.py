"""How the page keeps up in headless Chromium: starts the show, waits until Segment 4 (42 s)
and prints the frames per second the page sustains there and the share of each frame the
show's own work takes; with several runs, each run's figures and their medians.

measure_frames.py --site DIR [--from S] [--seconds S] [--cpu-throttle N] [--render-scale N] [--runs N]
                  [--profile K]

--render-scale N chooses it on the page's control bar before the show starts, as a visitor does.

--cpu-throttle N slows the page's processor N times (Chromium's own emulation of a slower
device, set before the page loads); --profile K prints the K functions that took most of the
main thread's time while measuring, from Chromium's sampling profiler (their names are the
WebAssembly's when the page was linked with --profiling-funcs), and each run's time the main
thread was busy a frame: the show's work and all else, its sound's callbacks among it."""

import argparse
import collections
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, PageServer  # noqa: E402

SAMPLE = "[performance.now(), veskViewer.page.frames, veskViewer.page.showMilliseconds]"


def positive(kind):
    def parse(text):
        value = kind(text)
        if value <= 0:
            raise argparse.ArgumentTypeError("must be greater than 0")
        return value
    return parse


def self_times(profile):
    """Milliseconds of samples each function was on top of the stack for."""
    names = {node["id"]: node["callFrame"]["functionName"] or "(anonymous)" for node in profile["nodes"]}
    times = collections.Counter()
    for node, delta in zip(profile["samples"], profile["timeDeltas"]):
        times[names[node]] += delta / 1000.0
    return times


def measure(args, server):
    """One run in a fresh browser: frames per second, the show's work a frame, its share, and
    the profile's self times when asked."""
    browser = Chromium()
    try:
        if args.cpu_throttle != 1:
            browser.call("Emulation.setCPUThrottlingRate", rate=args.cpu_throttle)
        browser.call("Page.navigate", url=server.url + "veskviewer.html")
        if not browser.wait_for("window.veskViewer && veskViewer.state === 'ready'"):
            sys.exit("the page did not load")
        print("loaded in %.0f ms" % browser.evaluate("veskViewer.loadMilliseconds"))
        browser.evaluate("(() => { const s = document.getElementById('render-scale'); s.value = '%d';"
                         " s.dispatchEvent(new Event('change')); })()" % args.render_scale)
        browser.call("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13)
        browser.call("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)
        if not browser.wait_for("veskViewer.state === 'playing' && veskViewer.page.frames > 0"):
            sys.exit("the show did not start")
        time.sleep(args.start)
        if args.profile:
            browser.call("Profiler.enable")
            browser.call("Profiler.setSamplingInterval", interval=200)
            browser.call("Profiler.start")
        first = browser.evaluate(SAMPLE)
        time.sleep(args.seconds)
        last = browser.evaluate(SAMPLE)
        profile = browser.call("Profiler.stop")["profile"] if args.profile else None
    finally:
        browser.close()
    frames = last[1] - first[1]
    elapsed = last[0] - first[0]
    work = last[2] - first[2]
    times = profile and self_times(profile)
    busy = times and (sum(times.values()) - times["(idle)"]) / frames
    return 1000.0 * frames / elapsed, work / frames, 100.0 * work / elapsed, times, busy


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--from", dest="start", type=float, default=45.0, help="show seconds to wait first")
    parser.add_argument("--seconds", type=positive(float), default=20.0, help="seconds to measure")
    parser.add_argument("--cpu-throttle", type=positive(float), default=1.0, help="slow the processor N times")
    parser.add_argument("--render-scale", type=int, choices=range(1, 5), default=1, help="the page's render scale")
    parser.add_argument("--runs", type=positive(int), default=1, help="runs, each in a fresh browser")
    parser.add_argument("--profile", type=positive(int), default=0, metavar="K", help="print the K costliest functions")
    args = parser.parse_args()
    server = PageServer(args.site)
    results = []
    profile = collections.Counter()
    try:
        for _ in range(args.runs):
            rate, work, share, times, busy = measure(args, server)
            print("%.1f frames per second; the show's own work: %.2f ms a frame, %.0f%% of each frame" % (rate, work, share))
            if busy:
                print("the main thread busy (all but idle, the sound's callbacks among it): %.2f ms a frame" % busy)
            results.append((rate, work, share, busy))
            profile.update(times or {})
    finally:
        server.close()
    if args.runs > 1:
        print("medians of %d runs: %.1f frames per second; %.2f ms a frame, %.0f%% of each frame"
              % ((args.runs,) + tuple(statistics.median(r[i] for r in results) for i in range(3))))
        if args.profile:
            print("median of the main thread's busy time: %.2f ms a frame" % statistics.median(r[3] for r in results))
    if args.profile:
        total = sum(profile.values())
        print("main thread, self time while measuring (%.0f ms in all):" % total)
        for name, spent in profile.most_common(args.profile):
            print("%6.1f%%  %s" % (100.0 * spent / total, name))


if __name__ == "__main__":
    main()
