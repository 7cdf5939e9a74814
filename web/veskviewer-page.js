// The page around the show: loads the program and the stand-in data once, starts a fresh
// instance of the show on a click or key (browsers start sound only after one), feeds it the
// visitor's own files when given, scales the canvas by whole factors and shows the start
// screen again when the show ends.
"use strict";

const stage = document.getElementById("stage");
const startScreen = document.getElementById("start");
const status = document.getElementById("status");
const fileInput = document.getElementById("files");
const fullScreenButton = document.getElementById("fullscreen");
let canvas = document.getElementById("canvas");

// What the page and the show share; read by anyone who wants to watch it (tests, DevTools).
const viewer = {
  state: "loading",    // loading, ready, playing, ending; failed when the page cannot load
  module: null,        // the running instance
  standIn: new Map(),  // file name -> bytes
  own: new Map(),      // the visitor's files, used over the stand-in ones of the same name
  // Kept up to date by the show: frames presented, and milliseconds spent in the show's
  // own work (between the browser handing control back and the next frame's end).
  page: null,
  ended: null,         // resolves when the running instance has ended
};
window.veskViewer = viewer;

let program = null;  // the compiled WebAssembly, instantiated once per start

function setStatus(text) {
  status.textContent = text;
}

// The largest whole factor of 320x240 that fits the window above the control bar.
function fitCanvas() {
  const room = window.innerHeight - document.getElementById("controls").offsetHeight;
  const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / 320, room / 240)));
  canvas.style.width = 320 * scale + "px";
  canvas.style.height = 240 * scale + "px";
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok)
    throw new Error(url + ": " + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

async function load() {
  const started = performance.now();
  const compiling = WebAssembly.compileStreaming(fetch("veskviewer.wasm"));
  const names = await (await fetch("data/files.json")).json();
  const files = await Promise.all(names.map((name) => fetchBytes("data/" + encodeURIComponent(name))));
  names.forEach((name, i) => viewer.standIn.set(name, files[i]));
  program = await compiling;
  viewer.loadMilliseconds = performance.now() - started;
  viewer.state = "ready";
  setStatus("Ready.");
}

// A canvas of its own for every instance, its drawing kept after each frame so that the
// last frame can be read back at any time.
function freshCanvas() {
  const fresh = canvas.cloneNode(false);
  const getContext = fresh.getContext.bind(fresh);
  fresh.getContext = (type, attributes) => getContext(type, { ...attributes, preserveDrawingBuffer: true });
  canvas.replaceWith(fresh);
  canvas = fresh;
  fitCanvas();
}

async function start() {
  if (viewer.state === "playing") {
    // A restart on new files: the running show ends as on Escape, then the new one starts.
    viewer.state = "ending";
    viewer.page.endRequested = true;
    await viewer.ended;
  }
  if (viewer.state !== "ready")
    return;
  viewer.state = "playing";
  startScreen.hidden = true;
  freshCanvas();
  canvas.classList.remove("idle");
  const files = new Map([...viewer.standIn, ...viewer.own]);
  // Made here, inside the visitor's click or key, so that it is allowed to play.
  const audioContext = new AudioContext();
  viewer.page = { frames: 0, showMilliseconds: 0, frameStart: performance.now(), endRequested: false };
  let ended;
  viewer.ended = new Promise((resolve) => (ended = resolve));
  // The program stays compiled, so a show that stopped can always be started again.
  const finish = (message) => {
    viewer.module = null;
    viewer.state = "ready";
    canvas.classList.add("idle");
    startScreen.hidden = false;
    setStatus(message || (viewer.own.size ? "Ready, with your files." : "Ready."));
    ended();
  };
  try {
    viewer.module = await createVeskViewer({
      canvas,
      page: viewer.page,
      arguments: controls.arguments(),
      SDL2: { audioContext },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(program, imports).then((instance) => receive(instance));
        return {};
      },
      preRun: [(module) => files.forEach((bytes, name) => module.FS.writeFile("/" + name, bytes))],
      onExit: (code) => finish(code === 0 ? null : "The show ended with status " + code + "."),
      onAbort: (what) => finish("The show stopped: " + what),
    });
  } catch (error) {
    finish("The show could not start: " + error);
  }
}

// Only a plain file name is kept, as the show opens its files by name from its folder.
async function takeFiles(list) {
  const plain = [...list].filter((file) => /^[^/\\]+$/.test(file.name) && file.name !== "." && file.name !== "..");
  const contents = await Promise.all(plain.map((file) => file.arrayBuffer()));
  plain.forEach((file, i) => viewer.own.set(file.name, new Uint8Array(contents[i])));
  if (plain.length > 0)
    await start();
}

startScreen.addEventListener("click", (event) => {
  if (!event.target.closest(".own"))
    start();
});
window.addEventListener("keydown", (event) => {
  if (viewer.state === "ready" && event.key !== "Escape" && document.activeElement !== fileInput)
    start();
});
fileInput.addEventListener("change", () => takeFiles(fileInput.files));
window.addEventListener("dragover", (event) => {
  event.preventDefault();
  stage.classList.add("dragging");
});
window.addEventListener("dragleave", () => stage.classList.remove("dragging"));
window.addEventListener("drop", (event) => {
  event.preventDefault();
  stage.classList.remove("dragging");
  takeFiles(event.dataTransfer.files);
});
// The whole page, so that the control bar stays under the picture.
fullScreenButton.addEventListener("click", () => document.documentElement.requestFullscreen());
// The show's end unwinds its instance with an ExitStatus from inside a browser callback; the
// instance has already reported it (onExit), so it is no error of the page.
window.addEventListener("unhandledrejection", (event) => {
  if (event.reason && event.reason.name === "ExitStatus")
    event.preventDefault();
});
window.addEventListener("resize", fitCanvas);

canvas.classList.add("idle");
fitCanvas();
load().catch((error) => {
  viewer.state = "failed";
  setStatus("The show could not be loaded: " + error);
});
