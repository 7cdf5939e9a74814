// The control bar under the canvas: play and pause, a seek bar with the four segments marked,
// the segment and show time, volume and mute, reduced flashing, the render scale (the 3D and
// every frame drawn at 1 to 4 times 320x240), the list of keys, saving the frame and full
// screen. It drives the running instance through its page functions; the
// show's own keys work as on the desktop, and the page adds F (reduced flashing), F1 and H
// (the keys) and Alt+Enter (full screen). On a touch screen a tap on the picture shows the
// bar, which hides again a while later; a tap while it shows pauses and plays on, and a
// swipe across the picture goes back or on. Volume, mute, reduced flashing and the render scale
// are kept in the browser's storage for the next visit.
"use strict";

const controls = (() => {
  const bar = document.getElementById("controls");
  const play = document.getElementById("play");
  const seek = document.getElementById("seek");
  const time = document.getElementById("time");
  const volume = document.getElementById("volume");
  const mute = document.getElementById("mute");
  const reduce = document.getElementById("reduce-flashing");
  const keysButton = document.getElementById("show-keys");
  const keyList = document.getElementById("keys");
  const saveButton = document.getElementById("save-frame");
  const fullScreen = document.getElementById("fullscreen");
  const flashWarning = document.getElementById("flash-warning");
  // The seek bar's marks: each segment's start and name, in order.
  const segments = [...document.querySelectorAll("#segment-starts option")].map((o) => [Number(o.value), o.label]);
  const renderScale = document.getElementById("render-scale");
  const stored = {
    get volume() { const v = Number(localStorage.getItem("veskviewer.volume")); return localStorage.getItem("veskviewer.volume") === null || !(v >= 0 && v <= 100) ? 100 : v; },
    get muted() { return localStorage.getItem("veskviewer.muted") === "true"; },
    get reduceFlashing() { return localStorage.getItem("veskviewer.reduceFlashing") === "true"; },
    get flashingChosen() { return localStorage.getItem("veskviewer.reduceFlashing") !== null; },
    get renderScale() { const n = Number(localStorage.getItem("veskviewer.renderScale")); return Number.isInteger(n) && n >= 1 && n <= 4 ? n : 1; },
    save(name, value) { localStorage.setItem("veskviewer." + name, String(value)); },
  };
  const running = () => (veskViewer.state === "playing" ? veskViewer.module : null);
  // The flashing warning's time over the picture; the bar's, after the last touch.
  const warningMilliseconds = 6000, barMilliseconds = 4000;
  // A swipe across the whole picture moves the show by this much.
  const swipeMilliseconds = 30000;

  function showVolume(level, muted) {
    volume.value = level;
    mute.setAttribute("aria-pressed", String(muted));
    mute.textContent = muted ? "Sound on" : "Mute";
  }
  function sendVolume() {
    const muted = mute.getAttribute("aria-pressed") === "true";
    stored.save("volume", volume.value);
    stored.save("muted", muted);
    if (running())
      running()._pageSetVolume(Number(volume.value), muted ? 1 : 0);
  }
  // "Segment 3, 0:23.5": the time rounded once to tenths, then split, so 59.96 s reads 1:00.0.
  function clock(ms) {
    const tenths = Math.round(ms / 100);
    const segment = segments.filter(([start]) => start <= ms).pop()[1];
    return segment + ", " + Math.floor(tenths / 600) + ":" + ((tenths % 600) / 10).toFixed(1).padStart(4, "0");
  }

  // Seeks wait for the next animation frame, and only the latest counts: a burst of them
  // (a drag, a swipe, a script) costs the show one seek, not one each.
  let pendingSeek = null;
  let seekShownUntil = 0;  // the frame until which the bar shows the seek's time, not the show's
  let dragging = false;
  function seekTo(ms) {
    pendingSeek = Math.max(0, Math.min(Math.round(ms / 100) * 100, Number(seek.max)));
    seek.value = pendingSeek;
  }
  function sendSeek(module) {
    if (pendingSeek === null)
      return;
    module._pageSetTime(pendingSeek);
    pendingSeek = null;
    seekShownUntil = veskViewer.page.frames + 2;
  }

  function chooseReducedFlashing() {
    stored.save("reduceFlashing", reduce.checked);
    if (running())
      running()._pageSetReducedFlashing(reduce.checked ? 1 : 0);
  }
  function showKeys(shown) {
    keyList.hidden = !shown;
    keysButton.setAttribute("aria-pressed", String(shown));
  }
  function toggleFullScreen() {
    if (document.fullscreenElement)
      document.exitFullscreen().catch(() => {});
    else if (running())
      // The whole page, so that the control bar stays under the picture.
      document.documentElement.requestFullscreen().catch(() => {});
  }

  play.addEventListener("click", () => running() && running()._pageTogglePause());
  seek.addEventListener("input", () => seekTo(Number(seek.value)));
  seek.addEventListener("pointerdown", () => (dragging = true));
  for (const end of ["pointerup", "pointercancel"])
    window.addEventListener(end, () => (dragging = false));
  volume.addEventListener("input", sendVolume);
  mute.addEventListener("click", () => {
    mute.setAttribute("aria-pressed", String(mute.getAttribute("aria-pressed") !== "true"));
    sendVolume();
  });
  reduce.addEventListener("change", chooseReducedFlashing);
  keysButton.addEventListener("click", () => showKeys(keyList.hidden));
  keyList.querySelector(".close").addEventListener("click", () => showKeys(false));
  fullScreen.addEventListener("click", toggleFullScreen);
  document.addEventListener("fullscreenchange", () => {
    fullScreen.textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
  });
  // The page's own keys, taken before the show sees them: on the page the show draws no
  // list of keys, and its full screen would be the canvas's alone.
  window.addEventListener("keydown", (event) => {
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
    if (event.key === "F1" || (plain && (event.key === "h" || event.key === "H"))) {
      if (!event.repeat)
        showKeys(keyList.hidden);
    } else if (plain && (event.key === "f" || event.key === "F")) {
      if (!event.repeat) {
        reduce.checked = !reduce.checked;
        chooseReducedFlashing();
      }
    } else if (event.key === "Enter" && event.altKey && !event.ctrlKey && !event.metaKey) {
      if (!event.repeat)
        toggleFullScreen();
    } else {
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  renderScale.addEventListener("change", () => {
    stored.save("renderScale", renderScale.value);
    if (running())
      running()._pageSetRenderScale(Number(renderScale.value));
  });
  // Keys meant for a focused control stay with it, out of the show's reach.
  bar.addEventListener("keydown", (event) => {
    if (event.target !== document.body && [" ", "Enter", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"].includes(event.key))
      event.stopPropagation();
  });

  // Touch: the bar comes back on any tap and hides again while the show plays on.
  let hideTimer = 0;
  function showBar() {
    bar.classList.remove("hidden");
    clearTimeout(hideTimer);
    hideTimer = setTimeout(() => {
      const module = running();
      if (module && !module._pagePaused() && !dragging)
        bar.classList.add("hidden");
    }, barMilliseconds);
  }
  let touch = null;  // a touch on the picture: where it began and the show time then
  const swipeTarget = (dx) => touch.shown + dx / touch.width * swipeMilliseconds;
  const isSwipe = (dx, dy) => Math.abs(dx) > 24 && Math.abs(dx) > 2 * Math.abs(dy);
  document.addEventListener("touchstart", (event) => {
    const first = event.touches[0];
    touch = event.touches.length === 1 && event.target.id === "canvas" && running() ? {
      x: first.clientX, y: first.clientY, width: event.target.getBoundingClientRect().width,
      shown: running()._pageShownTime(), swiping: false,
    } : null;
  }, { passive: true });
  document.addEventListener("touchmove", (event) => {
    const now = event.touches[0];
    if (touch && now && isSwipe(now.clientX - touch.x, now.clientY - touch.y)) {
      touch.swiping = true;
      seek.value = swipeTarget(now.clientX - touch.x);
    }
  }, { passive: true });
  document.addEventListener("touchend", (event) => {
    const last = event.changedTouches[0];
    const hidden = bar.classList.contains("hidden");
    if (touch && running()) {
      const dx = last.clientX - touch.x, dy = last.clientY - touch.y;
      if (touch.swiping || isSwipe(dx, dy))
        seekTo(swipeTarget(dx));
      else if (!hidden && Math.abs(dx) < 16 && Math.abs(dy) < 16)
        running()._pageTogglePause();
    }
    touch = null;
    showBar();
  });

  // The bar follows the show, whose keys change its time, pause and volume too.
  function follow() {
    const module = running();
    if (module) {
      sendSeek(module);
      const shown = module._pageShownTime();
      const asked = dragging || pendingSeek !== null || (touch && touch.swiping) || veskViewer.page.frames < seekShownUntil;
      if (!asked)
        seek.value = Math.min(shown, Number(seek.max));
      time.textContent = clock(asked ? Number(seek.value) : shown);
      play.textContent = module._pagePaused() ? "Play" : "Pause";
      const level = module._pageVolume(), muted = module._pageMuted() === 1;
      if (level !== Number(volume.value) || muted !== (mute.getAttribute("aria-pressed") === "true")) {
        showVolume(level, muted);
        stored.save("volume", level);
        stored.save("muted", muted);
      }
      const scale = String(module._pageRenderScale());
      if (scale !== renderScale.value) {
        renderScale.value = scale;
        stored.save("renderScale", scale);
      }
    } else {
      pendingSeek = null;
      bar.classList.remove("hidden");
      // A show still starting keeps its warning.
      if (veskViewer.state !== "playing")
        flashWarning.hidden = true;
    }
    bar.classList.toggle("idle", !module);
    saveButton.disabled = !module;
    fullScreen.disabled = !module && !document.fullscreenElement;
    requestAnimationFrame(follow);
  }

  showVolume(stored.volume, stored.muted);
  reduce.checked = stored.reduceFlashing;
  renderScale.value = String(stored.renderScale);
  requestAnimationFrame(follow);
  return {
    // The show's arguments for the visitor's last choices.
    arguments() {
      const chosen = ["--volume=" + volume.value];
      if (mute.getAttribute("aria-pressed") === "true")
        chosen.push("--muted");
      if (reduce.checked)
        chosen.push("--reduce-flashing");
      chosen.push("--render-scale=" + renderScale.value);
      return chosen;
    },
    // At a start: the first, with no choice stored, warns of the flashes over the picture
    // for a while, and stores the choice, so that no later start does.
    started() {
      if (stored.flashingChosen)
        return;
      stored.save("reduceFlashing", reduce.checked);
      flashWarning.hidden = false;
      setTimeout(() => (flashWarning.hidden = true), warningMilliseconds);
    },
  };
})();
