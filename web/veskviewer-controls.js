// The control bar under the canvas: play and pause, a seek bar with the four segments marked,
// the show time, volume and mute, full screen, reduced flashing and the render scale (the 3D
// and every frame drawn at 1 to 4 times 320x240). It drives the running instance through its
// page functions; the show's own keys work as on the desktop. Volume, mute, reduced flashing
// and the render scale are kept in the browser's storage for the next visit.
"use strict";

const controls = (() => {
  const bar = document.getElementById("controls");
  const play = document.getElementById("play");
  const seek = document.getElementById("seek");
  const time = document.getElementById("time");
  const volume = document.getElementById("volume");
  const mute = document.getElementById("mute");
  const reduce = document.getElementById("reduce-flashing");
  const renderScale = document.getElementById("render-scale");
  const stored = {
    get volume() { const v = Number(localStorage.getItem("veskviewer.volume")); return localStorage.getItem("veskviewer.volume") === null || !(v >= 0 && v <= 100) ? 100 : v; },
    get muted() { return localStorage.getItem("veskviewer.muted") === "true"; },
    get reduceFlashing() { return localStorage.getItem("veskviewer.reduceFlashing") === "true"; },
    get renderScale() { const n = Number(localStorage.getItem("veskviewer.renderScale")); return Number.isInteger(n) && n >= 1 && n <= 4 ? n : 1; },
    save(name, value) { localStorage.setItem("veskviewer." + name, String(value)); },
  };
  const running = () => (veskViewer.state === "playing" ? veskViewer.module : null);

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
  function minutes(ms) {
    const s = ms / 1000;
    return Math.floor(s / 60) + ":" + (s % 60).toFixed(1).padStart(4, "0");
  }

  play.addEventListener("click", () => running() && running()._pageTogglePause());
  seek.addEventListener("input", () => running() && running()._pageSetTime(Number(seek.value)));
  volume.addEventListener("input", sendVolume);
  mute.addEventListener("click", () => {
    mute.setAttribute("aria-pressed", String(mute.getAttribute("aria-pressed") !== "true"));
    sendVolume();
  });
  reduce.addEventListener("change", () => {
    stored.save("reduceFlashing", reduce.checked);
    if (running())
      running()._pageSetReducedFlashing(reduce.checked ? 1 : 0);
  });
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

  // The bar follows the show, whose keys change its time, pause and volume too.
  function follow() {
    const module = running();
    if (module) {
      const shown = module._pageShownTime();
      if (document.activeElement !== seek)
        seek.value = Math.min(shown, Number(seek.max));
      time.textContent = minutes(shown);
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
    }
    bar.classList.toggle("idle", !module);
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
  };
})();
