// The page around the show: loads the program and the stand-in data once, starts a fresh
// instance of the show on a click or key (browsers start sound only after one), feeds it the
// visitor's own files when given, fits the canvas to the window in 4:3 and shows the start
// screen again when the show ends, with what the show had to say.
"use strict";

const stage = document.getElementById("stage");
const startScreen = document.getElementById("start");
const status = document.getElementById("status");
const fileInput = document.getElementById("files");
const standInButton = document.getElementById("stand-in");
const saveFrameButton = document.getElementById("save-frame");
const messagePanel = document.getElementById("messages");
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
  messages: [],        // what the last start had to say: the show's stderr lines, the page's own
};
window.veskViewer = viewer;

// With "?clock=virtual" the show runs on vesk-capture's virtual clock: every frame advances
// show time by 1/60 s, and frames follow one another as fast as they are made, not at the
// display's pace. runTo(n) holds the show once n frames are presented (heldAt then says n),
// the canvas showing frame n as vesk-capture numbers them, until the next runTo.
const virtualFps = new URLSearchParams(location.search).get("clock") === "virtual" ? 60 : 0;
let release = null;  // lets a held show go on
Object.assign(viewer, {
  holdAt: Infinity,
  heldAt: 0,
  runTo(frames) {
    viewer.holdAt = frames;
    viewer.heldAt = 0;
    if (release)
      release();
    release = null;
  },
});
const nextTask = new MessageChannel();

// Between two frames: the browser's next animation frame, or on the virtual clock the next
// task (a message, which no timer clamps), or a hold.
async function betweenFrames(page) {
  if (!virtualFps)
    return new Promise(requestAnimationFrame);
  if (page.frames < viewer.holdAt)
    return new Promise((resolve) => {
      nextTask.port1.onmessage = resolve;
      nextTask.port2.postMessage(null);
    });
  viewer.heldAt = page.frames;
  return new Promise((resolve) => (release = resolve));
}

let program = null;  // the compiled WebAssembly, instantiated once per start
let startWanted = false;  // a start asked for while an instance still runs or ends
let starting = false;     // the loop that ends the running instance and starts the next runs
// The show's files live in a folder of their own, apart from the instance's /dev, /tmp and
// /proc, and the show runs there, as it opens them by name from its working directory.
const showFolder = "/show";
// The panel shows the first few messages and a count of the rest: an empty pack has the show
// report each of its scenes, pictures and textures.
const messagesShown = 3;

function setStatus(text) {
  status.textContent = text;
}

function showMessages() {
  messagePanel.replaceChildren();
  const list = document.createElement("ul");
  for (const text of viewer.messages.slice(0, messagesShown)) {
    const item = document.createElement("li");
    item.textContent = text;
    list.append(item);
  }
  const close = document.createElement("button");
  close.type = "button";
  close.className = "close";
  close.title = "Close";
  close.textContent = "\u00d7";
  close.addEventListener("click", () => (messagePanel.hidden = true));
  messagePanel.append(close, list);
  const more = viewer.messages.length - messagesShown;
  if (more > 0) {
    const count = document.createElement("p");
    count.textContent = "and " + more + (more === 1 ? " more message" : " more messages");
    messagePanel.append(count);
  }
  messagePanel.hidden = viewer.messages.length === 0;
}

function tell(text) {
  viewer.messages.push(text);
  showMessages();
}

function describeOwnFiles() {
  return viewer.own.size ? "Ready, with your files: " + [...viewer.own.keys()].join(", ") + "." : "Ready.";
}

// The largest 4:3 picture that fits the window above the control bar, which wraps to the
// window's width, in whole device pixels: the width of a phone, the height of a wide screen.
function fitCanvas() {
  const bar = document.getElementById("controls").offsetHeight;
  document.documentElement.style.setProperty("--bar", bar + "px");
  const ratio = window.devicePixelRatio || 1;
  const room = Math.min(window.innerWidth, (window.innerHeight - bar) * 4 / 3) * ratio;
  const width = Math.max(4, Math.floor(room / 4) * 4);
  canvas.style.width = width / ratio + "px";
  canvas.style.height = width * 3 / 4 / ratio + "px";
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
// last frame can be read back at any time. The old canvas's WebGL context is given up at
// once: browsers hold only a few, and one left to the garbage collector still counts.
function freshCanvas() {
  const old = canvas.context;
  if (old && old.getExtension && old.getExtension("WEBGL_lose_context"))
    old.getExtension("WEBGL_lose_context").loseContext();
  const fresh = canvas.cloneNode(false);
  const getContext = fresh.getContext.bind(fresh);
  fresh.getContext = (type, attributes) => (fresh.context = getContext(type, { ...attributes, preserveDrawingBuffer: true }));
  canvas.replaceWith(fresh);
  canvas = fresh;
  fitCanvas();
}

// Asks for a start on the current files; a running show ends first, as on Escape. Asked
// again before it has started, only the last asking counts.
function start() {
  startWanted = true;
  if (!starting)
    startWhenReady();
}

async function startWhenReady() {
  starting = true;
  try {
    while (startWanted) {
      if (viewer.state === "playing") {
        viewer.state = "ending";
        viewer.page.endRequested = true;
      }
      if (viewer.state === "ending") {
        await viewer.ended;
        continue;
      }
      if (viewer.state !== "ready")
        break;
      startWanted = false;
      await launch();
    }
  } finally {
    starting = false;
  }
}

// Starts a fresh instance; resolves once it runs (or could not start).
async function launch() {
  viewer.state = "playing";
  startScreen.hidden = true;
  viewer.messages = [];
  showMessages();
  freshCanvas();
  canvas.classList.remove("idle");
  controls.started();
  const files = new Map([...viewer.standIn, ...viewer.own]);
  const ownNames = [...viewer.own.keys()];
  // Made here, inside the visitor's click or key, so that it is allowed to play.
  // At the show's own rate: the browser converts for the speakers.
  const audioContext = new AudioContext({ sampleRate: 44100 });
  const page = { frames: 0, showMilliseconds: 0, frameStart: performance.now(), endRequested: false, virtualFps };
  // The show's wait after each frame it presents.
  page.nextFrame = async () => {
    page.frames++;
    page.showMilliseconds += performance.now() - page.frameStart;
    await betweenFrames(page);
    page.frameStart = performance.now();
  };
  viewer.page = page;
  let ended;
  viewer.ended = new Promise((resolve) => (ended = resolve));
  // The program stays compiled, so a show that stopped can always be started again. The
  // first end an instance reports counts: an instance that stopped may report again as it
  // unwinds.
  const finish = (problem) => {
    if (viewer.page !== page || viewer.state === "ready")
      return;
    viewer.module = null;
    viewer.state = "ready";
    // The show closes it as it ends; one that stopped on the way leaves it open.
    if (audioContext.state !== "closed")
      audioContext.close().catch(() => {});
    canvas.classList.add("idle");
    startScreen.hidden = false;
    if (problem)
      tell(problem);
    setStatus(problem || describeOwnFiles());
    ended();
  };
  page.stopped = (what) => finish("The show stopped: " + what);
  try {
    viewer.module = await createVeskViewer({
      canvas,
      page,
      arguments: controls.arguments(),
      audioContext,
      // The show's messages: which file or entry, and what went wrong with it.
      printErr: (text) => {
        console.warn(text);
        tell(text);
      },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program));
        return {};
      },
      preRun: [(module) => {
        module.FS.mkdir(showFolder);
        files.forEach((bytes, name) => module.FS.writeFile(showFolder + "/" + name, bytes));
        module.FS.chdir(showFolder);
      }],
      onExit: (code) => finish(code === 0 ? null : "The show ended with status " + code +
        (ownNames.length ? ", on your files " + ownNames.join(", ") + "." : ".")),
      onAbort: (what) => finish("The show stopped: " + what),
    });
  } catch (error) {
    finish("The show could not start: " + error);
  }
}

// The files the show reads are the stand-in data's: anything else is refused by name, in one
// line that names them ("notes.txt is not one of datas.pac, the alpha map MAT12A.JPG or
// Musiques.mo3").
function refusal(names) {
  const pack = "datas.pac", module = "Musiques.mo3";
  const maps = [...viewer.standIn.keys()].filter((name) => name !== pack && name !== module);
  const choices = [pack, ...maps.map((name) => "the alpha map " + name)].join(", ") + " or " + module;
  return names.join(", ") + (names.length === 1 ? " is" : " are") + " not one of " + choices + ".";
}

// Files arrive in the order they were given, once the stand-in data names what the show
// reads; each set merges into the visitor's own files, and the show starts again on them.
let taking = null;
function takeFiles(list) {
  const given = [...list];
  taking = taking.then(async () => {
    const used = given.filter((file) => viewer.standIn.has(file.name));
    const refused = given.filter((file) => !viewer.standIn.has(file.name)).map((file) => file.name);
    const contents = await Promise.all(used.map((file) => file.arrayBuffer()));
    used.forEach((file, i) => viewer.own.set(file.name, new Uint8Array(contents[i])));
    if (used.length > 0)
      start();
    else
      setStatus(describeOwnFiles());
    // After the start, which clears the last start's messages.
    if (refused.length > 0)
      tell(refusal(refused));
  }).catch((error) => tell("Your files could not be read: " + error));
}

function useStandIn() {
  viewer.own.clear();
  fileInput.value = "";
  setStatus(describeOwnFiles());
  start();
}

// The frame on the screen as a PNG, named like the desktop's F12 pictures.
function saveFrame() {
  if (viewer.state !== "playing" && viewer.state !== "ending")
    return;
  const pad = (n) => String(n).padStart(2, "0");
  const now = new Date();
  const stamp = now.getFullYear() + pad(now.getMonth() + 1) + pad(now.getDate()) + "-" +
    pad(now.getHours()) + pad(now.getMinutes()) + pad(now.getSeconds());
  canvas.toBlob((blob) => {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "veskviewer-" + stamp + ".png";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }, "image/png");
}

// Anywhere on the stage but its controls, the messages and the list of keys.
stage.addEventListener("click", (event) => {
  if (viewer.state === "ready" && !event.target.closest(".own, button, #messages, #keys"))
    start();
});
window.addEventListener("keydown", (event) => {
  if (event.key === "F12") {
    event.preventDefault();
    saveFrame();
  } else if (viewer.state === "ready" && event.key !== "Escape" && document.activeElement !== fileInput)
    start();
  // The show hears its keys once it runs; an Escape while it starts ends it at its first frame.
  else if (viewer.state === "playing" && !viewer.module && event.key === "Escape")
    viewer.page.endRequested = true;
});
standInButton.addEventListener("click", useStandIn);
saveFrameButton.addEventListener("click", saveFrame);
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
// The show's end unwinds its instance with an ExitStatus from inside a browser callback; the
// instance has already reported it (onExit), so it is no error of the page. A C++ exception
// nobody caught (its number) or a trap thrown there has stopped the instance: the start
// screen comes back with what it was.
window.addEventListener("unhandledrejection", (event) => {
  const reason = event.reason;
  if (reason && reason.name === "ExitStatus")
    event.preventDefault();
  else if ((typeof reason === "number" || reason instanceof WebAssembly.RuntimeError) && viewer.page && viewer.state !== "ready")
    viewer.page.stopped(typeof reason === "number" ? "an exception the show did not catch" : reason);
});
window.addEventListener("resize", fitCanvas);
new ResizeObserver(fitCanvas).observe(document.getElementById("controls"));

canvas.classList.add("idle");
fitCanvas();
taking = load().catch((error) => {
  viewer.state = "failed";
  setStatus("The show could not be loaded: " + error);
});
