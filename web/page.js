"use strict";
// The page around the intro. The intro plays on this page's own thread, in short slices of
// period time; between them it sleeps, which yields to the browser (vemu.js is built with
// Asyncify). Meanwhile, at each animation frame, the page takes the picture the monitor shows
// and draws it as the desktop window does, 4:3 and letterboxed in its look, and it says when
// the intro has ended. Space or P pauses, F toggles fullscreen, C (or its button) turns between
// the crt look and sharp pixels (?look=sharp starts with them), the screenshot buttons save the
// picture as a PNG, and a hidden tab pauses until it shows again. The keys and the timeline
// under the picture go to any moment, exactly as the desktop player does, and the address
// follows (#t=SECONDS). ?bench=1 also logs when each scene ends; #t= or ?t= starts at a moment
// (seconds, m:ss.fff or a scene's name), ?speed= plays faster or slower (0.25 to 4), ?loop=1
// starts over at the end, ?autoplay=0 waits for a click, ?time-of-day=HH:MM:SS.cc fixes the
// random numbers' seed.

(() => {
  const WIDTH = 320;
  const HEIGHT = 200;

  const screen = document.getElementById("screen");
  const canvas = document.getElementById("picture");
  const message = document.getElementById("message");
  const statusLine = document.getElementById("status");
  const againButton = document.getElementById("again");
  const fullscreenButton = document.getElementById("fullscreen");
  const screenshotButton = document.getElementById("screenshot");
  const shownShotButton = document.getElementById("shown-screenshot");
  const lookButton = document.getElementById("look");
  const overlay = document.getElementById("overlay");
  const card = document.getElementById("card");
  const cardButton = document.getElementById("card-button");
  const timeline = document.getElementById("timeline");
  const sceneBar = document.getElementById("scenes");
  const playhead = document.getElementById("playhead");
  const query = new URLSearchParams(location.search);
  const yes = (value) => ["1", "true", "yes"].includes(value);
  const bench = yes(query.get("bench"));
  const startMoment = new URLSearchParams(location.hash.slice(1)).get("t") ?? query.get("t");
  const askedSpeed = Number(query.get("speed"));
  let speed = askedSpeed >= 0.25 && askedSpeed <= 4 ? askedSpeed : 1;
  let loop = yes(query.get("loop"));
  const autoplay = query.get("autoplay") !== "0";
  // ?time-of-day=HH:MM:SS.cc seeds the random numbers as vemu-capture --time-of-day does, in
  // hundredths since midnight; the benchmark plays at the virtual host's 12:00:00.00, and
  // otherwise the local clock's time of day counts (-1).
  function askedTimeOfDay() {
    const t = /^(\d\d):([0-5]\d):([0-5]\d)(?:\.(\d\d))?$/.exec(query.get("time-of-day") ?? "");
    if (t && Number(t[1]) < 24) {
      return ((Number(t[1]) * 60 + Number(t[2])) * 60 + Number(t[3])) * 100 + Number(t[4] ?? 0);
    }
    return bench ? 12 * 3600 * 100 : -1;
  }
  // The period monitor's look, as in the desktop window, unless ?look=sharp asks for square
  // pixels; C or the look button turns to the other.
  let look = query.get("look") === "sharp" ? "sharp" : "crt";

  // Why this browser cannot play the intro, or nothing when it can. The page needs no shared
  // memory and no special headers: any static server will do.
  function whyUnplayable() {
    if (typeof WebAssembly !== "object") {
      return "This browser cannot run WebAssembly, which the intro is built as.";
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

  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });

  // The canvas's size when the picture was last drawn, to draw only on a change.
  let shownKey = "";
  // Whether the canvases may have changed size since they were last fitted: reading their size
  // costs a layout, so it is read only after a resize.
  let mayHaveResized = true;
  // Whether the picture last taken from the module was taken in a pause: it is the last one
  // until the pause ends.
  let takenPaused = false;

  function fitCanvas(element) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(element.clientWidth * ratio));
    const height = Math.max(1, Math.round(element.clientHeight * ratio));
    if (element.width !== width || element.height !== height) {
      element.width = width;
      element.height = height;
      return true;
    }
    return false;
  }

  // The picture in its look as the module draws it, at the canvas's size as the window has it
  // (4:3, letterboxed); only the part drawn again goes on the canvas, straight from the
  // module's memory (the image is made again when that moves or grows).
  let lookImage = null;
  // Where the picture went on the canvas, for the messages over it.
  let shownPlace = null;
  function drawPicture(module, whole) {
    const at = module._vemu_look_draw(canvas.width, canvas.height, look === "crt" ? 1 : 0) >> 2;
    const [x, y, width, height, dx, dy, dw, dh] = module.HEAPF32.subarray(at, at + 8);
    if (width <= 0 || height <= 0) return;
    shownPlace = { x, y, width, height };
    const pixels = module._vemu_look_pixels();
    const data = lookImage?.data;
    if (!data || data.buffer !== module.HEAPU8.buffer || data.byteOffset !== pixels ||
        lookImage.width !== width || lookImage.height !== height) {
      if (!lookImage || lookImage.width !== width || lookImage.height !== height) whole = true;
      lookImage = new ImageData(
        new Uint8ClampedArray(module.HEAPU8.buffer, pixels, width * height * 4), width, height);
    }
    if (whole) {
      context.fillStyle = "#000";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.putImageData(lookImage, x, y);
    } else if (dw > 0 && dh > 0) {
      context.putImageData(lookImage, x, y, dx, dy, dw, dh);
    }
  }

  function present(module, openedAt, now) {
    let overlayResized = false;
    showPosition(module);
    if (mayHaveResized) {
      mayHaveResized = false;
      fitCanvas(canvas);
      overlayResized = fitCanvas(overlay);
    }
    const key = `${canvas.width}x${canvas.height} ${look}`;
    // A paused picture stands still, the text screen's cursor with it, and costs nothing to
    // keep; only a new size of the canvas draws it again.
    const paused = module._vemu_paused() === 1;
    if (key === shownKey && paused && takenPaused) return;
    module._vemu_frame(now - openedAt);
    page.shownAt = now - openedAt;
    takenPaused = paused;
    if (key === shownKey && !module._vemu_frame_changed()) return;
    drawPicture(module, key !== shownKey);
    shownKey = key;
    // The message goes where the picture now is.
    if (overlayResized) drawMessage(module, shownMessage);
  }

  // --- messages over the picture -------------------------------------------------------------------

  // Hands the module a text, as UTF-8 (the module reads its bytes as code page 437).
  function putText(module, text) {
    const bytes = new TextEncoder().encode(text).subarray(0, module._vemu_text_in_size() - 1);
    const at = module._vemu_text_in();
    module.HEAPU8.set(bytes, at);
    module.HEAPU8[at + bytes.length] = 0;
  }

  // A message shows for two seconds on a canvas of its own over the picture, drawn by the module
  // as the window draws its own: never part of the picture or its screenshots.
  const MESSAGE_MS = 2000;
  let shownMessage = "";
  let messageTimer = 0;

  function drawMessage(module, text) {
    fitCanvas(overlay);
    const context2d = overlay.getContext("2d");
    context2d.clearRect(0, 0, overlay.width, overlay.height);
    // Hidden while empty, it costs the frames that draw the picture nothing.
    overlay.style.visibility = text && shownPlace ? "visible" : "hidden";
    if (!text || !shownPlace) return;
    const place = shownPlace;
    putText(module, text);
    const at = module._vemu_message_image(place.height);
    const [width, height, dx, dy] = module.HEAP32.subarray(at >> 2, (at >> 2) + 4);
    const image = new ImageData(
      new Uint8ClampedArray(module.HEAPU8.slice(at + 16, at + 16 + width * height * 4).buffer),
      width, height);
    context2d.putImageData(image, Math.round(place.x + dx), Math.round(place.y + dy));
  }

  function tell(module, text) {
    shownMessage = text;
    drawMessage(module, text);
    clearTimeout(messageTimer);
    if (text) messageTimer = setTimeout(() => tell(module, ""), MESSAGE_MS);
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
    showCard("The end \u2014 Play again (Enter)");
  }

  // The card over the picture: the end's, or the one that waits for a click to play.
  function showCard(text) {
    cardButton.textContent = text;
    card.hidden = !text;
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

  // --- screenshots -------------------------------------------------------------------------------

  // The picture the monitor shows as the desktop's screenshots have it: the module enlarges it
  // as the window does, and here it becomes a PNG indexed with the 16 colours at 4 bits a
  // pixel. The browser compresses (CompressionStream's "deflate" is the zlib stream PNG wants);
  // the chunks' checksums are worked out here.

  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function pngChunk(type, data) {
    const chunk = new Uint8Array(12 + data.length);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) chunk[4 + i] = type.charCodeAt(i);
    chunk.set(data, 8);
    view.setUint32(8 + data.length, crc32(chunk.subarray(4, 8 + data.length)));
    return chunk;
  }

  // Scan lines: a filter byte (none) and two pixels a byte, the high nibble first.
  function packedRows({ width, height, indices }) {
    const stride = 1 + Math.ceil(width / 2);
    const rows = new Uint8Array(stride * height);
    for (let y = 0; y < height; ++y) {
      const row = indices.subarray(y * width, (y + 1) * width);
      for (let x = 0; x < width; ++x) rows[y * stride + 1 + (x >> 1)] |= (row[x] & 15) << (x & 1 ? 0 : 4);
    }
    return rows;
  }

  async function encodePng(shot, palette) {
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, shot.width);
    view.setUint32(4, shot.height);
    header.set([4, 3, 0, 0, 0], 8); // 4 bits, palette, deflate, no filter, no interlace
    const stream = new Blob([packedRows(shot)]).stream().pipeThrough(new CompressionStream("deflate"));
    const compressed = new Uint8Array(await new Response(stream).arrayBuffer());
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    const parts = [
      signature,
      pngChunk("IHDR", header),
      pngChunk("PLTE", palette),
      pngChunk("IDAT", compressed),
      pngChunk("IEND", new Uint8Array(0)),
    ];
    return new Blob(parts, { type: "image/png" });
  }

  let shotsSaved = 0;

  // Downloads what the monitor shows now as vemu-0001.png, vemu-0002.png and so on (the
  // browser renames one that its downloads folder already has).
  async function saveScreenshot(module) {
    const width = module._vemu_screenshot_width();
    const height = module._vemu_screenshot_height();
    const at = module._vemu_screenshot();
    const shot = { width, height, indices: module.HEAPU8.slice(at, at + width * height) };
    const colours = module._vemu_palette();
    const palette = module.HEAPU8.slice(colours, colours + 16 * 3);
    return download(await encodePng(shot, palette));
  }

  function download(blob) {
    const name = `vemu-${String(++shotsSaved).padStart(4, "0")}.png`;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
    return name;
  }

  // Downloads what the canvas shows, at its size and in its look, as an RGB PNG.
  function saveShownScreenshot() {
    return new Promise((resolve, reject) =>
      canvas.toBlob((blob) => (blob ? resolve(download(blob)) : reject(new Error("the canvas gave no image"))), "image/png"),
    );
  }

  // --- playing -----------------------------------------------------------------------------------

  const page = {
    readState,
    scenes: [], // the benchmark mode's log: { name, seconds since the start, duration }
    periodNanoseconds: () => 0, // how far the intro has come in period time
    position: () => 0, // where the intro is: a seek's moment, or its last check (ns)
    standing: () => false, // whether it stands still, paused, at the moment it reached
    timelineSeconds: () => runSeconds, // the run's length, once the timeline has its scenes
    longestFrameWait: 0, // the benchmark mode's longest wait for an animation frame asked for, in ms
    // The moment the canvas's picture is of, in ms since the page first showed one (for the
    // cursor's blink), or null before the first.
    shownAt: null,
    playingAt: null, // when the first play began, in ms since the page's navigation began
  };
  window.vemuPage = page;

  // The current play, or null before the first: { over, hiddenPause }.
  let play = null;

  // Plays from the start, or first runs freely to the moment the address names.
  function startPlay(module, fromAddress = false) {
    play = { over: false, hiddenPause: false };
    showCard("");
    page.scenes = [];
    shownKey = "";
    message.hidden = true;
    againButton.hidden = true;
    delete statusLine.dataset.status;
    showStatus("playing", "Playing.");
    page.playingAt ??= performance.now();
    module._vemu_prepare(askedTimeOfDay());
    const at = fromAddress ? askedStart(module) : 0;
    buildTimeline(module);
    // Returns at the intro's first sleep; the intro goes on between animation frames.
    module._vemu_start(at, 0, speed);
  }

  // The moment named in the address, if any, in nanoseconds.
  function askedStart(module) {
    if (!startMoment) return 0;
    putText(module, startMoment);
    const at = module._vemu_parse_moment();
    if (at < 0) showStatus("error", `No such moment: ${startMoment}. Playing from the start.`);
    return Math.max(0, at);
  }

  // --- going to a moment -------------------------------------------------------------------------

  // The timeline's scenes, from the same run on the virtual host; made once the intro plays,
  // since working them out takes a moment.
  let runSeconds = 0;
  let timelineTimer = 0;

  function buildTimeline(module) {
    clearTimeout(timelineTimer);
    timelineTimer = setTimeout(() => {
      sceneBar.replaceChildren();
      const count = module._vemu_timeline_count();
      runSeconds = 0;
      for (let i = 0; i < count; ++i) {
        const name = module.UTF8ToString(module._vemu_timeline_name(i));
        const length = module._vemu_timeline_length(i);
        const part = document.createElement("div");
        part.style.flex = `${length} 0 0`;
        part.title = name;
        part.dataset.scene = name;
        part.dataset.start = String(module._vemu_timeline_start(i));
        sceneBar.append(part);
        runSeconds += length;
      }
      timeline.setAttribute("aria-valuemax", runSeconds.toFixed(3));
      playheadStep = -1;
      showPosition(module);
    }, 300);
  }

  // The playhead's place in pixels of the timeline, as last shown: it moves only when it comes
  // to another, and by a transform, which costs the page no layout.
  let timelineWidth = 0;
  let playheadStep = -1;

  function showPosition(module) {
    if (!runSeconds) return;
    const seconds = module._vemu_position() / 1e9;
    if (mayHaveResized || !timelineWidth) timelineWidth = timeline.clientWidth;
    const step = Math.round(Math.min(1, seconds / runSeconds) * timelineWidth);
    if (step === playheadStep) return;
    playheadStep = step;
    playhead.style.transform = `translateX(${step - 1}px)`;
    timeline.setAttribute("aria-valuenow", seconds.toFixed(3));
  }

  // After a seek: the message, the timeline and the address, which can then be shared.
  function noteSeek(module, to, quiet = false) {
    if (!quiet) tell(module, module.UTF8ToString(module._vemu_describe(to)));
    showPosition(module);
    history.replaceState(null, "", `${location.pathname}${location.search}#t=${(to / 1e9).toFixed(3)}`);
    // Paused too, the picture of the moment gone to shows.
    takenPaused = false;
    requestFrame();
  }

  // An ended play goes on where the seek asks, on a run played again.
  function seekingResumes() {
    if (!play || !play.over) return;
    play.over = false;
    showCard("");
    againButton.hidden = true;
    message.hidden = true;
    showStatus("playing", "Playing.");
  }

  function seek(module, how, quiet) {
    seekingResumes();
    noteSeek(module, how(), quiet);
  }

  function seekTimeline(module, event) {
    if (!runSeconds || !play) return;
    const box = timeline.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
    seek(module, () => module._vemu_seek(fraction * runSeconds * 1e9));
  }

  function changeSpeed(module, faster) {
    speed = module._vemu_next_speed(speed, faster ? 1 : 0);
    module._vemu_set_speed(speed);
    tell(module, `speed ${speed}x`);
  }

  function noteProgress(module) {
    if (bench) logSceneEnds(module, page.scenes);
    if (play.over) return;
    const state = page.readState(module);
    if (!state.ended) return;
    if (loop && state.status === 0) {
      seek(module, () => module._vemu_seek(0), true);
      return;
    }
    play.over = true;
    if (bench) console.log("vemu-bench end");
    showEnd(state);
  }

  // Pauses or resumes a play under way; period time stands still meanwhile.
  function setPaused(module, paused) {
    if (!play || play.over || paused === (module._vemu_paused() === 1)) return;
    module._vemu_set_paused(paused ? 1 : 0);
    // An intro that has just ended, before this page has noticed, pauses no more.
    if ((module._vemu_paused() === 1) !== paused) return;
    if (!paused) play.hiddenPause = false;
    // Paused, one more frame shows where the intro stands still.
    requestFrame();
    showStatus(paused ? "paused" : "playing", paused ? "Paused (Space or P resumes)." : "Playing.");
    tell(module, paused ? "paused" : "");
  }

  // A hidden tab pauses, and its showing again resumes where it was, unless the pause was
  // asked for before it hid.
  function noteVisibility(module) {
    if (!play || play.over) return;
    if (document.hidden) {
      if (module._vemu_paused() === 1) return;
      setPaused(module, true);
      play.hiddenPause = true;
    } else if (play.hiddenPause) {
      setPaused(module, false);
    }
  }

  // The keys that would scroll a page, this one or the one it is embedded in.
  const SCROLLING = [" ", "arrowleft", "arrowright", "arrowup", "arrowdown", "pageup", "pagedown",
                     "home", "end"];

  function onKey(module, event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    if (SCROLLING.includes(key)) event.preventDefault();
    if (!play) {
      // The card that waits for a click takes Enter too.
      if (key === "enter" && !card.hidden) startPlay(module, true);
      return;
    }
    const paused = module._vemu_paused() === 1;
    const refreshes = (n) => () => module._vemu_seek_refreshes(n);
    if (key === " " || key === "p") {
      if (!event.repeat) setPaused(module, !paused);
    } else if (key === "f") {
      if (!event.repeat) toggleFullscreen();
    } else if (key === "c") {
      if (!event.repeat) toggleLook();
    } else if (key === "arrowleft" || key === "arrowright") {
      const by = (event.shiftKey ? 600 : 60) * (key === "arrowleft" ? -1 : 1);
      seek(module, refreshes(by));
    } else if (key === "pageup" || key === "pagedown") {
      seek(module, () => module._vemu_seek_scene(key === "pagedown" ? 1 : 0));
    } else if (key === "home") {
      seek(module, () => module._vemu_seek(0));
    } else if (key === "," || key === ".") {
      if (paused) seek(module, refreshes(key === "," ? -1 : 1), true);
    } else if (key === "[" || key === "]") {
      if (!event.repeat) changeSpeed(module, key === "]");
    } else if (key === "l") {
      if (!event.repeat) {
        loop = !loop;
        tell(module, loop ? "loop on" : "loop off");
      }
    } else if (key === "enter") {
      if (play.over && !event.repeat) startPlay(module);
    } else {
      return;
    }
    // Neither scrolling nor pressing a focused button.
    event.preventDefault();
  }

  // From the module's start on, an animation frame presents whenever something may have changed:
  // the module says when the intro has changed the picture or come to its end, the text
  // screen's cursor blinks (from then on, as the window's does from its opening), and the page
  // asks for one when the canvas changes size, the look turns or a seek or a pause begins.
  // Nothing else asks for frames, which leaves the processor idle while the picture stands
  // still. The timeline's playhead moves with the frames that are drawn anyway, and on its own
  // only where the picture stands still for a while: each move of its own costs the browser a
  // frame, and moving it ten times a second that way cost the page about a fifth of its time.
  let requestFrame = () => {};
  const PLAYHEAD_MS = 250;
  let presentedAt = 0;

  function presentOnChanges(module) {
    const openedAt = performance.now();
    let requestedAt = null;
    let blinkTimer = 0;
    function frame(now) {
      if (bench && play && !play.over && !document.hidden) {
        page.longestFrameWait = Math.max(page.longestFrameWait, performance.now() - requestedAt);
      }
      requestedAt = null;
      presentedAt = performance.now();
      present(module, openedAt, now);
      if (play) noteProgress(module);
      clearTimeout(blinkTimer);
      const blink = module._vemu_next_blink(now - openedAt);
      const paused = module._vemu_paused() === 1;
      if (blink >= 0 && !paused) {
        blinkTimer = setTimeout(requestFrame, Math.max(0, blink - (performance.now() - openedAt)));
      }
    }
    requestFrame = () => {
      if (requestedAt !== null) return;
      requestedAt = performance.now();
      requestAnimationFrame(frame);
    };
    module.vemuNews = () => {
      // A paused picture may change too, by a seek or a step.
      takenPaused = false;
      requestFrame();
    };
    const resized = () => {
      mayHaveResized = true;
      requestFrame();
    };
    window.addEventListener("resize", resized);
    new ResizeObserver(resized).observe(canvas);
    // Not while hidden or paused, when the intro stands still.
    setInterval(() => {
      const still = performance.now() - presentedAt >= PLAYHEAD_MS;
      if (still && play && !play.over && !document.hidden && !takenPaused) showPosition(module);
    }, PLAYHEAD_MS);
    requestFrame();
  }

  function showLook() {
    lookButton.textContent = look === "crt" ? "Sharp pixels" : "CRT look";
    canvas.dataset.look = look;
  }

  function toggleLook() {
    look = look === "crt" ? "sharp" : "crt";
    showLook();
    requestFrame();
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
        page.periodNanoseconds = () => module._vemu_period_nanoseconds();
        page.position = () => module._vemu_position();
        page.standing = () => module._vemu_paused() === 1 && module._vemu_seeking() === 0;
        againButton.onclick = () => startPlay(module);
        cardButton.onclick = () => startPlay(module, !play);
        timeline.addEventListener("pointerdown", (event) => {
          timeline.setPointerCapture(event.pointerId);
          seekTimeline(module, event);
        });
        timeline.addEventListener("pointermove", (event) => {
          if (timeline.hasPointerCapture(event.pointerId)) seekTimeline(module, event);
        });
        screenshotButton.onclick = () =>
          saveScreenshot(module).catch((error) => showStatus("error", `No screenshot: ${error.message}`));
        screenshotButton.disabled = false;
        shownShotButton.onclick = () =>
          saveShownScreenshot().catch((error) => showStatus("error", `No screenshot: ${error.message}`));
        shownShotButton.disabled = false;
        document.addEventListener("keydown", (event) => onKey(module, event));
        document.addEventListener("keyup", (event) => {
          if (event.key === " ") event.preventDefault();
        });
        document.addEventListener("visibilitychange", () => noteVisibility(module));
        presentOnChanges(module);
        if (autoplay) {
          startPlay(module, true);
        } else {
          showStatus("ready", "Ready.");
          showCard("\u25B6 Play");
        }
        noteVisibility(module);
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
  lookButton.addEventListener("click", toggleLook);
  showLook();
  document.addEventListener("fullscreenchange", noteFullscreen);
  fullscreenButton.disabled = !document.fullscreenEnabled;
  screenshotButton.disabled = true;
  shownShotButton.disabled = true;

  const problem = whyUnplayable();
  if (problem) {
    showProblem(problem);
  } else {
    showStatus("loading", "Loading…");
    loadModule();
  }
})();
