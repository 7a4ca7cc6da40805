import { momentNotices, noticeText, readSettings } from "./settings.js";

// The page around the intro. The intro plays in a worker of the page (player.js), which runs
// the module and draws the picture the monitor shows on this page's canvas, handed over to it,
// as the desktop window does: 4:3 and letterboxed in its look. This thread keeps the page: it
// asks the worker for what the keys and buttons do, hears how the intro stands from what the
// worker posts, and says when the intro has ended. Space or P pauses, F toggles fullscreen, C
// (or its button) turns between the crt look and sharp pixels (?look=sharp starts with them),
// the screenshot buttons save the picture as a PNG, and a hidden tab pauses until it shows
// again. The keys and the timeline under the picture go to any moment, exactly as the desktop
// player does, and the address follows (#t=SECONDS). ?bench=1 also logs when each scene ends;
// #t= or ?t= starts at a moment (seconds, m:ss.fff or a scene's name), ?speed= plays faster or
// slower (0.25 to 4), ?loop=1 starts over at the end, ?autoplay=0 waits for a click,
// ?time-of-day=HH:MM:SS.cc fixes the random numbers' seed.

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
  // What the address asks for (settings.js), and what of it the page cannot use.
  const settings = readSettings(location);
  const { bench, moment: startMoment, autoplay, timeOfDay } = settings.values;
  let { speed, loop, look } = settings.values;

  // Why this browser cannot play the intro, or nothing when it can. The page needs no shared
  // memory and no special headers: any static server will do.
  function whyUnplayable() {
    if (typeof WebAssembly !== "object") {
      return "This browser cannot run WebAssembly, which the intro is built as.";
    }
    if (typeof Worker !== "function" || !canvas.transferControlToOffscreen) {
      return "This browser cannot draw from a worker (OffscreenCanvas), which the intro plays in.";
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

  // --- the player ------------------------------------------------------------------------------

  // The worker, and its answers still to come: request number -> { resolve, reject }.
  let player = null;
  let requests = 0;
  const answers = new Map();
  // How the intro stood when the worker last said (see player.js), or null before it has.
  let latest = null;

  // Asks the worker to do `name` (player.js's calls); resolves with its answer.
  function call(name, ...args) {
    return new Promise((resolve, reject) => {
      const id = ++requests;
      answers.set(id, { resolve, reject });
      player.postMessage({ id, call: name, args });
    });
  }

  function hearPlayer({ data }) {
    if (data.problem) {
      showProblem(data.problem);
    } else if (data.ready) {
      playerReady();
    } else if (data.state) {
      noteState(data.state);
    } else {
      const waiting = answers.get(data.id);
      answers.delete(data.id);
      if (data.error === undefined) waiting?.resolve(data.value);
      else waiting?.reject(new Error(data.error));
    }
  }

  // --- the canvas --------------------------------------------------------------------------------

  // The picture's canvas in device pixels (CSS size x devicePixelRatio), as last told to the
  // worker, which draws at that size.
  let pictureSize = { width: 0, height: 0 };

  function deviceSize(element) {
    const ratio = window.devicePixelRatio || 1;
    return {
      width: Math.max(1, Math.round(element.clientWidth * ratio)),
      height: Math.max(1, Math.round(element.clientHeight * ratio)),
    };
  }

  function fitPicture() {
    const { width, height } = deviceSize(canvas);
    if (width === pictureSize.width && height === pictureSize.height) return;
    pictureSize = { width, height };
    call("setSize", width, height);
  }

  function fitOverlay() {
    const { width, height } = deviceSize(overlay);
    if (overlay.width === width && overlay.height === height) return false;
    overlay.width = width;
    overlay.height = height;
    return true;
  }

  // --- messages over the picture -------------------------------------------------------------------

  // A message shows for two seconds on a canvas of its own over the picture, drawn by the module
  // as the window draws its own: never part of the picture or its screenshots.
  const MESSAGE_MS = 2000;
  let shownMessage = "";
  let messageTimer = 0;
  let messagesAsked = 0;

  async function drawMessage(text) {
    const asked = ++messagesAsked;
    const place = latest?.place;
    const image = text && place ? await call("messageImage", text, place.height) : null;
    if (asked !== messagesAsked) return; // a later message has its turn
    fitOverlay();
    const context2d = overlay.getContext("2d");
    context2d.clearRect(0, 0, overlay.width, overlay.height);
    // Hidden while empty, it costs the frames that draw the picture nothing.
    overlay.style.visibility = image ? "visible" : "hidden";
    if (!image) return;
    context2d.putImageData(new ImageData(image.pixels, image.width, image.height),
                           Math.round(place.x + image.dx), Math.round(place.y + image.dy));
  }

  function tell(text) {
    shownMessage = text;
    drawMessage(text);
    clearTimeout(messageTimer);
    if (text) messageTimer = setTimeout(() => tell(""), MESSAGE_MS);
  }

  const samePlace = (a, b) =>
    a === b || (a && b && a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height);

  // --- the intro's state -------------------------------------------------------------------------

  // What the worker says of the intro's end. Kept on the page object so that a test can stand
  // in for its answers.
  function readState(state) {
    return { ended: state.ended, status: state.status, message: state.message };
  }

  function describeEnd(state) {
    if (state.message) {
      return `The intro stopped with an error: ${state.message} (exit status ${state.status}).`;
    }
    return `The intro has ended (exit status ${state.status}).`;
  }

  function showEnd(state) {
    play.end = state;
    showStatus(state.message ? "error" : "ended", [play.notice, describeEnd(state)].join(" ").trim());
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

  // Scene ends the worker has heard of since it last said, with how long each took; logged in
  // the benchmark mode.
  function logSceneEnds(ends) {
    for (const { name, seconds } of ends) {
      const log = page.scenes;
      const scene = { name, seconds, duration: seconds - (log.length ? log.at(-1).seconds : 0) };
      log.push(scene);
      console.log(
        `vemu-bench ${scene.name} ${scene.duration.toFixed(4)} s, ends at ${seconds.toFixed(4)} s`,
      );
    }
  }

  function noteState(state) {
    const moved = !samePlace(state.place, latest?.place);
    latest = state;
    // The message goes where the picture now is.
    if (moved && shownMessage) drawMessage(shownMessage);
    // What the worker said before it began the play asked for is of the one before.
    if (!play || state.play !== play.number) return;
    if (bench) logSceneEnds(state.sceneEnds);
    showPosition();
    noteProgress(state);
  }

  // --- screenshots -------------------------------------------------------------------------------

  let shotsSaved = 0;

  // Downloads a PNG as vemu-0001.png, vemu-0002.png and so on (the browser renames one that its
  // downloads folder already has).
  function download(blob) {
    const name = `vemu-${String(++shotsSaved).padStart(4, "0")}.png`;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
    return name;
  }

  // What the monitor shows now as the desktop's screenshots have it (indexed, at the window's
  // screenshot size), or what the canvas shows, at its size and in its look (RGB).
  function saveScreenshot(shown) {
    return call(shown ? "shownScreenshot" : "screenshot")
      .then(download)
      .catch((error) => showStatus("error", `No screenshot: ${error.message}`));
  }

  // --- playing -----------------------------------------------------------------------------------

  const page = {
    readState,
    scenes: [], // the benchmark mode's log: { name, seconds since the start, duration }
    // These ask the worker, and so give promises: how far the intro has come in period time,
    // where it is (a seek's moment, or its last check; both in ns), whether it stands still,
    // paused, at the moment it reached, and the benchmark mode's longest wait for an
    // animation frame asked for, in ms.
    periodNanoseconds: () => call("periodNanoseconds"),
    position: () => call("position"),
    standing: () => call("standing"),
    longestFrameWait: () => call("longestFrameWait"),
    // The canvas's pixels ({ width, height, pixels (RGBA), shownAt: the moment in ms since the
    // worker began that they are of, for the cursor's blink }), or one pixel's [r, g, b].
    readCanvas: () => call("readCanvas"),
    canvasPixel: (x, y) => call("pixel", x, y),
    timelineSeconds: () => runSeconds, // the run's length, once the timeline has its scenes
    playingAt: null, // when the first play began, in ms since the page's navigation began
  };
  window.vemuPage = page;

  // The current play, or null before the first: { number, over, paused, hiddenPause }. Its
  // pause is this page's to ask for, and what it shows at once.
  let play = null;
  let plays = 0;
  // Seeks asked for and not yet answered: until they are, what the worker says of an end is of
  // the run before them.
  let seeksUnanswered = 0;

  // Plays from the start, or first runs freely to the moment the address names.
  function startPlay(fromAddress = false) {
    play = { number: ++plays, over: false, paused: false, hiddenPause: false };
    showCard("");
    card.classList.remove("poster");
    page.scenes = [];
    message.hidden = true;
    againButton.hidden = true;
    delete statusLine.dataset.status;
    showStatus("playing", "Playing.");
    page.playingAt ??= performance.now();
    const moment = fromAddress ? startMoment : null;
    const started = play;
    call("start", moment, speed, timeOfDay).then((answer) => {
      const notices = [...settings.notices, ...(fromAddress ? momentNotices(settings.values, answer) : [])];
      started.notice = noticeText(notices);
      if (started !== play || !started.notice) return;
      if (started.end) showEnd(started.end);
      else showStatus("notice", started.notice);
    });
    buildTimeline(play.number);
  }

  // --- going to a moment -------------------------------------------------------------------------

  // The timeline's scenes, from the same run on the virtual host, as the worker works them out.
  let runSeconds = 0;

  async function buildTimeline(number) {
    const scenes = await call("timeline");
    if (play.number !== number) return;
    sceneBar.replaceChildren();
    runSeconds = 0;
    for (const { name, start, length } of scenes) {
      const part = document.createElement("div");
      part.style.flex = `${length} 0 0`;
      part.title = name;
      part.dataset.scene = name;
      part.dataset.start = String(start);
      sceneBar.append(part);
      runSeconds += length;
    }
    timeline.setAttribute("aria-valuemax", runSeconds.toFixed(3));
    timelineWidth = timeline.clientWidth;
    playheadStep = -1;
    showPosition();
  }

  // The playhead's place in pixels of the timeline, as last shown: it moves by a transform, which
  // costs the page no layout, whenever the worker says where the intro is, which is four times
  // a second while it plays. Each move costs the page a frame of its own (the picture's frames
  // are the worker's); a compositor animation that glided instead cost the browser a frame at
  // every display refresh.
  let timelineWidth = 0;
  let playheadStep = -1;

  function showPosition() {
    if (!runSeconds || !latest) return;
    const seconds = latest.position / 1e9;
    const step = Math.round(Math.min(1, seconds / runSeconds) * timelineWidth);
    if (step === playheadStep) return;
    playheadStep = step;
    playhead.style.transform = `translateX(${step - 1}px)`;
    timeline.setAttribute("aria-valuenow", seconds.toFixed(3));
  }

  // After a seek: the message, the timeline and the address, which can then be shared.
  function noteSeek({ to, description }, quiet) {
    if (!quiet) tell(description);
    history.replaceState(null, "", `${location.pathname}${location.search}#t=${(to / 1e9).toFixed(3)}`);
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

  async function seek(name, argument, quiet = false) {
    seekingResumes();
    ++seeksUnanswered;
    try {
      noteSeek(await call(name, argument), quiet);
    } finally {
      --seeksUnanswered;
    }
  }

  function seekTimeline(event) {
    if (!runSeconds || !play) return;
    const box = timeline.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
    seek("seek", fraction * runSeconds * 1e9);
  }

  async function changeSpeed(faster) {
    speed = await call("changeSpeed", speed, faster);
    tell(`speed ${speed}x`);
  }

  function noteProgress(state) {
    if (play.over || seeksUnanswered > 0) return;
    const end = page.readState(state);
    if (!end.ended) return;
    if (loop && end.status === 0) {
      seek("seek", 0, true);
      return;
    }
    play.over = true;
    if (bench) console.log("vemu-bench end");
    showEnd(end);
  }

  // Pauses or resumes a play under way; period time stands still meanwhile.
  function setPaused(paused) {
    if (!play || play.over || paused === play.paused) return;
    play.paused = paused;
    if (!paused) play.hiddenPause = false;
    showStatus(paused ? "paused" : "playing", paused ? "Paused (Space or P resumes)." : "Playing.");
    tell(paused ? "paused" : "");
    // An intro that has just ended, before this page has heard, pauses no more: the worker's
    // next word shows the end.
    call("setPaused", paused);
  }

  // A hidden tab pauses, and its showing again resumes where it was, unless the pause was
  // asked for before it hid.
  function noteVisibility() {
    if (!play || play.over) return;
    if (document.hidden) {
      if (play.paused) return;
      setPaused(true);
      play.hiddenPause = true;
    } else if (play.hiddenPause) {
      setPaused(false);
    }
  }

  // The keys that would scroll a page, this one or the one it is embedded in.
  const SCROLLING = [" ", "arrowleft", "arrowright", "arrowup", "arrowdown", "pageup", "pagedown",
                     "home", "end"];

  function onKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    if (SCROLLING.includes(key)) event.preventDefault();
    if (!play) {
      // The card that waits for a click takes Enter too.
      if (key === "enter" && !card.hidden) startPlay(true);
      return;
    }
    if (key === " " || key === "p") {
      if (!event.repeat) setPaused(!play.paused);
    } else if (key === "f") {
      if (!event.repeat) toggleFullscreen();
    } else if (key === "c") {
      if (!event.repeat) toggleLook();
    } else if (key === "arrowleft" || key === "arrowright") {
      seek("seekRefreshes", (event.shiftKey ? 600 : 60) * (key === "arrowleft" ? -1 : 1));
    } else if (key === "pageup" || key === "pagedown") {
      seek("seekScene", key === "pagedown");
    } else if (key === "home") {
      seek("seek", 0);
    } else if (key === "," || key === ".") {
      if (play.paused) seek("seekRefreshes", key === "," ? -1 : 1, true);
    } else if (key === "[" || key === "]") {
      if (!event.repeat) changeSpeed(key === "]");
    } else if (key === "l") {
      if (!event.repeat) {
        loop = !loop;
        tell(loop ? "loop on" : "loop off");
      }
    } else if (key === "enter") {
      if (play.over && !event.repeat) startPlay();
    } else {
      return;
    }
    // Neither scrolling nor pressing a focused button.
    event.preventDefault();
  }

  function showLook() {
    lookButton.textContent = look === "crt" ? "Sharp pixels" : "CRT look";
    canvas.dataset.look = look;
  }

  function toggleLook() {
    look = look === "crt" ? "sharp" : "crt";
    showLook();
    if (player) call("setLook", look);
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

  // A new size of the canvas goes to the worker, which draws again at it; the message and the
  // playhead follow.
  function noteResize() {
    fitPicture();
    if (fitOverlay() && shownMessage) drawMessage(shownMessage);
    const width = timeline.clientWidth;
    if (width !== timelineWidth) {
      timelineWidth = width;
      showPosition();
    }
  }

  function playerReady() {
    againButton.onclick = () => startPlay();
    cardButton.onclick = () => startPlay(!play);
    timeline.addEventListener("pointerdown", (event) => {
      timeline.setPointerCapture(event.pointerId);
      seekTimeline(event);
    });
    timeline.addEventListener("pointermove", (event) => {
      if (timeline.hasPointerCapture(event.pointerId)) seekTimeline(event);
    });
    screenshotButton.onclick = () => saveScreenshot(false);
    screenshotButton.disabled = false;
    shownShotButton.onclick = () => saveScreenshot(true);
    shownShotButton.disabled = false;
    document.addEventListener("keydown", onKey);
    document.addEventListener("keyup", (event) => {
      if (event.key === " ") event.preventDefault();
    });
    document.addEventListener("visibilitychange", noteVisibility);
    window.addEventListener("resize", noteResize);
    new ResizeObserver(noteResize).observe(canvas);
    if (autoplay) {
      startPlay(true);
    } else {
      showStatus("ready", "Ready.");
      showCard("\u25B6 Play");
      card.classList.add("poster");
    }
    noteVisibility();
  }

  // The worker gets the canvas, and loads the module; it says when it is ready.
  function startPlayer() {
    player = new Worker("player.js");
    player.onmessage = hearPlayer;
    player.onerror = (event) => showProblem(`The intro's player failed: ${event.message ?? "it could not be loaded"}`);
    const offscreen = canvas.transferControlToOffscreen();
    player.postMessage({ canvas: offscreen, bench, look }, [offscreen]);
    fitPicture();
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
    startPlayer();
  }
})();
