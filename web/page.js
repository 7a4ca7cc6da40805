"use strict";
// The page around the intro. The intro plays on a worker of its own (vemu.js starts it there);
// this main thread only presents: at each animation frame it takes the picture the monitor
// shows and draws it as the desktop window does, 4:3, sharp and letterboxed, and it says when
// the intro has ended. ?bench=1 also logs when each scene ends.

(() => {
  const WIDTH = 320;
  const HEIGHT = 200;

  const screen = document.getElementById("screen");
  const canvas = document.getElementById("picture");
  const message = document.getElementById("message");
  const statusLine = document.getElementById("status");
  const againButton = document.getElementById("again");
  const fullscreenButton = document.getElementById("fullscreen");
  const bench = ["1", "true", "yes"].includes(new URLSearchParams(location.search).get("bench"));

  // Why this browser cannot play the intro, or nothing when it can. The intro's thread shares
  // the module's memory, which browsers give only to cross-origin isolated pages.
  function whyUnplayable() {
    if (typeof WebAssembly !== "object") {
      return "This browser cannot run WebAssembly, which the intro is built as.";
    }
    if (!window.crossOriginIsolated) {
      return (
        "This page is not cross-origin isolated, so the browser gives it no shared memory " +
        "and the intro cannot run on a thread of its own.\n" +
        "The server must send every file of this folder with the headers " +
        "Cross-Origin-Opener-Policy: same-origin and " +
        "Cross-Origin-Embedder-Policy: require-corp (tools/serve-web.py does)."
      );
    }
    if (typeof SharedArrayBuffer !== "function") {
      return "This browser has no SharedArrayBuffer, which the intro's thread needs.";
    }
    return null;
  }

  function showStatus(state, text) {
    statusLine.dataset.state = state;
    statusLine.textContent = text;
  }

  function showProblem(text) {
    showStatus("error", "The intro cannot play.");
    message.textContent = text;
    message.hidden = false;
  }

  // --- the picture -----------------------------------------------------------------------------

  // The picture goes through two canvases of our own: the 320 x 200 pixels as they are, then
  // enlarged by whole numbers with sharp pixels; only the last step, to the picture's own size,
  // is smooth, so that pixels stay crisp and evenly sized at any window size.
  const source = document.createElement("canvas");
  source.width = WIDTH;
  source.height = HEIGHT;
  const sourceContext = source.getContext("2d");
  const sourcePixels = sourceContext.createImageData(WIDTH, HEIGHT);
  const enlarged = document.createElement("canvas");
  const enlargedContext = enlarged.getContext("2d");
  const context = canvas.getContext("2d", { alpha: false });

  // The canvas's size when the picture was last drawn, to draw only on a change.
  let shownKey = "";

  function fitCanvasToElement() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  }

  // The window's geometry from the module, for the canvas's size in device pixels.
  function layout(module) {
    const at = module._vemu_layout(canvas.width, canvas.height) >> 2;
    const f = module.HEAPF32.subarray(at, at + 6);
    return {
      picture: { x: f[0], y: f[1], width: f[2], height: f[3] },
      factors: { x: f[4], y: f[5] },
    };
  }

  // The monitor's picture, the text screen and its cursor included, as the module hands it.
  function drawPicture(module, pixels, place) {
    sourcePixels.data.set(module.HEAPU8.subarray(pixels, pixels + WIDTH * HEIGHT * 4));
    sourceContext.putImageData(sourcePixels, 0, 0);
    const width = WIDTH * place.factors.x;
    const height = HEIGHT * place.factors.y;
    if (enlarged.width !== width || enlarged.height !== height) {
      enlarged.width = width;
      enlarged.height = height;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(source, 0, 0, width, height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "low"; // bilinear, as the window scales
    const p = place.picture;
    context.drawImage(enlarged, p.x, p.y, p.width, p.height);
  }

  function present(module, openedAt, now) {
    fitCanvasToElement();
    const pixels = module._vemu_frame(now - openedAt);
    const key = `${canvas.width}x${canvas.height}`;
    if (key === shownKey && !module._vemu_frame_changed()) return;
    const place = layout(module);
    context.fillStyle = "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    drawPicture(module, pixels, place);
    shownKey = key;
  }

  // --- the intro's state -------------------------------------------------------------------------

  // What the module says of the intro. Kept on the page object so that a test can stand in
  // for the module's answers.
  function readState(module) {
    const ended = module._vemu_ended() === 1;
    return {
      ended,
      status: ended ? module._vemu_status() : 0,
      message: ended ? module.UTF8ToString(module._vemu_message()) : "",
    };
  }

  function describeEnd(state) {
    if (state.message) {
      return `The intro stopped with an error: ${state.message} (exit status ${state.status}).`;
    }
    return `The intro has ended (exit status ${state.status}).`;
  }

  function showEnd(state) {
    showStatus(state.message ? "error" : "ended", describeEnd(state));
    statusLine.dataset.status = String(state.status);
    if (state.message) {
      message.textContent = state.message;
      message.hidden = false;
    }
    againButton.hidden = false;
  }

  // Scene ends the module has recorded since the last look, with how long each took; logged in
  // the benchmark mode.
  function logSceneEnds(module, log) {
    for (let i = log.length; i < module._vemu_scene_count(); ++i) {
      const seconds = module._vemu_scene_seconds(i);
      const scene = {
        name: module.UTF8ToString(module._vemu_scene_name(i)),
        seconds,
        duration: seconds - (i > 0 ? log[i - 1].seconds : 0),
      };
      log.push(scene);
      console.log(
        `vemu-bench ${scene.name} ${scene.duration.toFixed(4)} s, ends at ${seconds.toFixed(4)} s`,
      );
    }
  }

  // --- playing -----------------------------------------------------------------------------------

  const page = {
    readState,
    scenes: [], // the benchmark mode's log: { name, seconds since the start, duration }
  };
  window.vemuPage = page;

  // The current play, or null before the first: { over }.
  let play = null;

  function startPlay(module) {
    module._vemu_start(bench ? 1 : 0);
    play = { over: false };
    page.scenes = [];
    shownKey = "";
    message.hidden = true;
    againButton.hidden = true;
    delete statusLine.dataset.status;
    showStatus("playing", "Playing.");
  }

  function noteProgress(module) {
    if (bench) logSceneEnds(module, page.scenes);
    if (play.over) return;
    const state = page.readState(module);
    if (!state.ended) return;
    play.over = true;
    if (bench) console.log("vemu-bench end");
    showEnd(state);
  }

  // From the module's start on, every animation frame presents; the text screen's cursor
  // blinks from then on, as the window's does from its opening.
  function presentEveryFrame(module) {
    const openedAt = performance.now();
    function frame(now) {
      present(module, openedAt, now);
      if (play) noteProgress(module);
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen
        .requestFullscreen()
        .catch((error) => showStatus("error", `No fullscreen: ${error.message}`));
    }
  }

  function noteFullscreen() {
    fullscreenButton.textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
  }

  function loadModule() {
    window.Module = {
      onRuntimeInitialized() {
        const module = window.Module;
        againButton.onclick = () => startPlay(module);
        presentEveryFrame(module);
        startPlay(module);
      },
      onAbort(what) {
        showProblem(`The intro's module failed: ${what}`);
      },
      printErr(text) {
        console.warn(text);
      },
    };
    const script = document.createElement("script");
    script.src = "vemu.js";
    script.onerror = () => showProblem("The intro's module (vemu.js) could not be loaded.");
    document.body.appendChild(script);
  }

  fullscreenButton.addEventListener("click", toggleFullscreen);
  document.addEventListener("fullscreenchange", noteFullscreen);
  fullscreenButton.disabled = !document.fullscreenEnabled;

  const problem = whyUnplayable();
  if (problem) {
    showProblem(problem);
  } else {
    showStatus("loading", "Loading…");
    loadModule();
  }
})();
