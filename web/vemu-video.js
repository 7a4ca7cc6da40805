// <vemu-video>: the intro as a media element. It keeps the media contract of <video> (play(),
// pause(), paused, currentTime, duration, playbackRate, loop, ended, seeking, readyState and
// their events), so that any controls made for custom media elements drive it, and carries a
// chapters track of the scenes and a descriptions track of the words on the screen. The intro
// plays in a worker (player.js, loaded from beside this script), which draws on the element's
// canvas; this thread only hears how the intro stands, four times a second while it plays, and
// draws nothing of the picture itself.
//
// Attributes: autoplay, loop, look ("crt" or "sharp"), time-of-day (HH:MM:SS.cc, the random
// numbers' seed), poster (an image shown until the canvas has the intro's first picture), start
// (a moment to start at: seconds, m:ss.fff or a scene's name) and descriptions (a WebVTT file of
// the words on the screen, as vemu-capture --transcript writes it, for the descriptions track's
// cues). Before a play the duration and the chapters are those of the run it will play.
import { parseWebVtt } from "./webvtt.js";

const PLAYER_SCRIPT = typeof VEMU_PLAYER_SCRIPT === "string" ? VEMU_PLAYER_SCRIPT : "player.js";
const MESSAGE_MS = 2000;
// The player's commands that go to another moment.
const SEEKING_COMMANDS = new Set(["step-on", "step-back", "second-back", "second-on",
  "ten-seconds-back", "ten-seconds-on", "previous-scene", "next-scene", "start", "end"]);
// timeupdate at most this often while it plays: each one restyles the controls that show the
// time, and twice a second keeps the page's thread under 1 % of a core with them shown.
const TIME_UPDATE_MS = 500;

// HH:MM:SS or HH:MM:SS.cc in hundredths since midnight, or null.
export function parseTimeOfDay(text) {
  const t = /^(\d\d):([0-5]\d):([0-5]\d)(?:\.(\d\d))?$/.exec(text ?? "");
  if (!t || Number(t[1]) >= 24) return null;
  return ((Number(t[1]) * 60 + Number(t[2])) * 60 + Number(t[3])) * 100 + Number(t[4] ?? 0);
}

// A moment in seconds as the address writes it: rounded down to the millisecond, so that it
// names the same refresh again (a moment resolves to the refresh at or after it).
export const momentText = (seconds) => (Math.floor(seconds * 1000 + 1e-6) / 1000).toFixed(3);

const STYLE = `
:host { display: block; position: relative; background: #000; overflow: hidden;
        contain: strict; }
:host([hidden]) { display: none; }
canvas { position: absolute; display: block; }
#picture { display: none; }
#overlay { inset: 0; width: 100%; height: 100%; pointer-events: none; visibility: hidden; }
#poster { position: absolute; inset: 0; margin: auto; max-width: 100%; max-height: 100%;
          aspect-ratio: 4 / 3; object-fit: contain; pointer-events: none; }
`;

// The scenes as a TimeRanges-like object that ends at the run's length.
const seekableUntil = (end) => ({
  length: end > 0 ? 1 : 0,
  start: () => 0,
  end: () => end,
});

export class VemuVideo extends HTMLElement {
  static observedAttributes = ["look", "poster", "loop", "descriptions"];

  #worker = null;
  #playerLoop = false; // the loop as the player last said
  #connected = false;
  #requests = 0;
  #answers = new Map();
  #ready = false;
  #readyWaiters = [];
  #latest = null; // how the intro stood when the worker last said
  #play = null; // { number, over, paused, hiddenPause }
  #plays = 0;
  #seeks = 0; // seeks asked for and not yet answered
  #seekTo = null; // the moment of the latest seek, in seconds, until it is answered
  #duration = NaN;
  #metadata = false; // whether loadedmetadata has been fired
  #drawn = false; // whether the canvas has shown a picture of a play
  #placed = ""; // where the canvas was put last, as JSON
  #rate = 1;
  #lastTimeUpdate = -Infinity;
  #pictureSize = { width: 0, height: 0 };
  #shownMessage = "";
  #messageTimer = 0;
  #messagesAsked = 0;
  #tracks = document.createElement("audio"); // holds the tracks' real TextTrackList
  #chapters = null;
  #descriptions = null;
  #descriptionCues = []; // a disabled track shows no cues, not even to its element
  #scenes = [];
  #canvas;
  #overlay;
  #poster;

  constructor() {
    super();
    const root = this.attachShadow({ mode: "open" });
    root.innerHTML = `<style>${STYLE}</style>
      <canvas id="picture" part="picture" role="img" aria-label="The intro's screen"></canvas>
      <canvas id="overlay" aria-hidden="true"></canvas>
      <img id="poster" alt="" hidden>`;
    this.#canvas = root.getElementById("picture");
    this.#overlay = root.getElementById("overlay");
    this.#poster = root.getElementById("poster");
    this.#chapters = this.#tracks.addTextTrack("chapters", "Scenes", "en");
    this.#chapters.mode = "hidden";
    // Off until a visitor turns it on; its cues are for whoever announces them.
    this.#descriptions = this.#tracks.addTextTrack("descriptions", "Words on the screen", "en");
    this.#descriptions.mode = "disabled";
    // What the worker says of an end; a test can stand in for it.
    this.readEnd = (state) => ({ ended: state.ended, status: state.status, message: state.message });
    this.bench = false;
    this.sceneEnds = []; // the benchmark's log of scene ends
  }

  // The worker starts once the script that put the element on the page has set it up: a
  // page's own module sets the attributes in the same task.
  connectedCallback() {
    if (this.#connected) return;
    this.#connected = true;
    this.#showPoster();
    queueMicrotask(() => {
      this.problem = this.#whyUnplayable();
      if (this.problem) {
        this.#fail(this.problem);
        return;
      }
      this.#startWorker();
      new ResizeObserver(() => this.#fit()).observe(this);
      document.addEventListener("visibilitychange", () => this.#noteVisibility());
      if (this.autoplay) this.play().catch(() => {});
      else this.#learnDuration();
    });
  }

  attributeChangedCallback(name) {
    if (name === "look" && this.#worker) this.call("setLook", this.look);
    // The player's loop, which its mark shows, follows the attribute.
    if (name === "loop" && this.#play && this.#playerLoop !== this.loop) this.command("loop");
    if (name === "poster") this.#showPoster();
    if (name === "descriptions") this.#loadDescriptions();
  }

  // --- the media contract ------------------------------------------------------------------

  get paused() {
    return !this.#play || this.#play.paused || this.#play.over;
  }
  get ended() {
    return Boolean(this.#play?.over);
  }
  get seeking() {
    return this.#seeks > 0;
  }
  get duration() {
    return this.#duration;
  }
  get readyState() {
    if (!this.#ready || !this.#play || !this.#metadata) return 0;
    return this.#latest ? 4 : 1;
  }
  get seekable() {
    return seekableUntil(this.#duration > 0 ? this.#duration : 0);
  }
  get buffered() {
    return this.seekable;
  }
  get textTracks() {
    return this.#tracks.textTracks;
  }
  get currentTime() {
    if (this.#seekTo !== null) return this.#seekTo;
    return this.#latest ? this.#latest.position / 1e9 : 0;
  }
  set currentTime(seconds) {
    const to = Math.max(0, Number(seconds) || 0);
    if (!this.#play) {
      this.setAttribute("start", momentText(to));
      return;
    }
    this.seekWith("seek", to * 1e9, true);
  }
  get playbackRate() {
    return this.#rate;
  }
  set playbackRate(rate) {
    const next = Math.min(4, Math.max(0.25, Number(rate) || 1));
    if (next === this.#rate) return;
    this.#rate = next;
    if (this.#play) this.call("setSpeed", next);
    this.#fire("ratechange");
  }
  get defaultPlaybackRate() {
    return 1;
  }
  get loop() {
    return this.hasAttribute("loop");
  }
  set loop(on) {
    this.toggleAttribute("loop", Boolean(on));
  }
  get autoplay() {
    return this.hasAttribute("autoplay");
  }
  set autoplay(on) {
    this.toggleAttribute("autoplay", Boolean(on));
  }
  get look() {
    return this.getAttribute("look") === "sharp" ? "sharp" : "crt";
  }
  set look(value) {
    this.setAttribute("look", value === "sharp" ? "sharp" : "crt");
  }
  get poster() {
    return this.getAttribute("poster") ?? "";
  }
  set poster(value) {
    this.setAttribute("poster", value);
  }
  // The picture's own size, as <video> says it: the monitor's 4:3.
  get videoWidth() {
    return 640;
  }
  get videoHeight() {
    return 480;
  }
  // The intro has no sound: volume and muted are there for controls that ask.
  get muted() {
    return true;
  }
  get volume() {
    return 0;
  }
  get error() {
    return null;
  }

  // Starts the first play, or resumes a paused one, or plays an ended one again.
  async play() {
    await this.#whenReady();
    if (!this.#play || this.#play.over) {
      if (this.#play?.over && this.loop) return;
      this.#startPlay(!this.#play);
    } else {
      this.#setPaused(false);
    }
  }

  pause() {
    this.#setPaused(true);
  }

  // --- what the page asks beyond the contract ----------------------------------------------

  // Asks the worker to do `name` (player.js's calls); resolves with its answer.
  call(name, ...args) {
    // Before the worker starts (a task of the script that set the element up), after it.
    if (!this.#worker) {
      if (this.problem || !this.#connected) {
        return Promise.reject(new Error(this.problem ?? "the element is not on a page"));
      }
      return new Promise((resolve) => queueMicrotask(resolve)).then(() => this.call(name, ...args));
    }
    return new Promise((resolve, reject) => {
      const id = ++this.#requests;
      this.#answers.set(id, { resolve, reject });
      this.#worker.postMessage({ id, call: name, args });
    });
  }

  // A seek by one of the worker's seek calls; says what it went to over the picture unless
  // quiet; resolves with { to (ns), description }.
  async seekWith(name, argument, quiet = false) {
    if (!this.#play) return null;
    this.#resumeEnded();
    ++this.#seeks;
    if (name === "seek") this.#seekTo = argument / 1e9;
    this.#fire("seeking");
    try {
      const answer = await this.call(name, argument);
      // Where it went, until the worker next says where the intro is.
      if (this.#latest) this.#latest = { ...this.#latest, position: answer.to };
      if (!quiet) this.tell(answer.description);
      return answer;
    } finally {
      if (--this.#seeks === 0) this.#seekTo = null;
      this.#fire("seeked");
      this.#timeUpdate();
    }
  }

  // Performs one of the player's commands (its table's names) and shows what it did; a seek
  // among them comes with seeking and seeked. Resolves with the player's state.
  async command(name) {
    await this.#whenReady();
    const seeks = this.#play && SEEKING_COMMANDS.has(name) && (!name.startsWith("step") || this.paused);
    if (seeks) {
      this.#resumeEnded();
      ++this.#seeks;
      this.#fire("seeking");
    }
    try {
      const state = await this.call("command", name);
      this.#adopt(state);
      return state;
    } finally {
      if (seeks) {
        if (--this.#seeks === 0) this.#seekTo = null;
        this.#fire("seeked");
        this.#timeUpdate();
      }
    }
  }

  // What a command changed, as the player says: its message over the picture, the pause, the
  // speed, the loop and the look.
  #adopt(state) {
    if (this.#latest) this.#latest = { ...this.#latest, position: state.position };
    const play = this.#play;
    if (play && !play.over && state.paused !== play.paused) {
      play.paused = state.paused;
      this.#fire(state.paused ? "pause" : "play");
      if (!state.paused) this.#fire("playing");
    }
    if (state.speed !== this.#rate) {
      this.#rate = state.speed;
      this.#fire("ratechange");
    }
    this.#playerLoop = state.loop;
    this.loop = state.loop;
    this.look = state.look;
    if (state.message) this.tell(state.message);
  }

  // A message over the picture for two seconds, drawn as the window draws its own, never part
  // of the picture or its screenshots.
  tell(text) {
    this.#shownMessage = text;
    this.#drawMessage(text);
    clearTimeout(this.#messageTimer);
    if (text) this.#messageTimer = setTimeout(() => this.tell(""), MESSAGE_MS);
  }

  // How the intro ended: { status, message }, once it has.
  get endState() {
    return this.#play?.end ?? null;
  }
  // The scene that plays now, by the chapters.
  get sceneName() {
    const t = this.currentTime;
    return this.#scenes.findLast((s) => s.start <= t + 1e-9)?.name ?? "";
  }
  get scenes() {
    return this.#scenes;
  }
  // Whether the canvas has room for the crt look, three rows a line (it shows sharp pixels
  // below), so that turning the look changes what is seen.
  get crtFits() {
    const { width, height } = this.#pictureSize;
    return Math.min(height, Math.floor((3 * width + 2) / 4)) >= 600;
  }
  // Where the picture lies on the canvas, in device pixels ({ x, y, width, height }), once drawn.
  get picturePlace() {
    return this.#latest?.place ?? null;
  }

  // --- the worker --------------------------------------------------------------------------

  #whyUnplayable() {
    if (typeof WebAssembly !== "object") {
      return "This browser cannot run WebAssembly, which the intro is built as.";
    }
    if (typeof Worker !== "function" || !this.#canvas.transferControlToOffscreen) {
      return "This browser cannot draw from a worker (OffscreenCanvas), which the intro plays in.";
    }
    return null;
  }

  #fail(problem) {
    this.problem = problem;
    this.dispatchEvent(new CustomEvent("vemu-problem", { detail: problem }));
  }

  // The worker comes from beside this script, on whatever site it is served from: a worker of
  // another origin cannot be made directly, but one of this page can load its script.
  #startWorker() {
    const script = new URL(PLAYER_SCRIPT, import.meta.url).href;
    const boot = URL.createObjectURL(
      new Blob([`importScripts(${JSON.stringify(script)});`], { type: "text/javascript" }));
    this.#worker = new Worker(boot);
    URL.revokeObjectURL(boot);
    this.#worker.onmessage = (event) => this.#hear(event.data);
    this.#worker.onerror = (event) =>
      this.#fail(`The intro's player failed: ${event.message ?? "it could not be loaded"}`);
    const offscreen = this.#canvas.transferControlToOffscreen();
    this.#worker.postMessage({ canvas: offscreen, bench: this.bench, look: this.look, base: script },
                             [offscreen]);
    this.#fit();
  }

  #hear(data) {
    if (data.problem) {
      this.#fail(data.problem);
    } else if (data.ready) {
      this.#ready = true;
      for (const resolve of this.#readyWaiters.splice(0)) resolve();
    } else if (data.state) {
      this.#noteState(data.state);
    } else {
      const waiting = this.#answers.get(data.id);
      this.#answers.delete(data.id);
      if (data.error === undefined) waiting?.resolve(data.value);
      else waiting?.reject(new Error(data.error));
    }
  }

  #whenReady() {
    if (this.#ready) return Promise.resolve();
    if (this.problem) return Promise.reject(new Error(this.problem));
    return new Promise((resolve) => this.#readyWaiters.push(resolve));
  }

  #fire(type) {
    this.dispatchEvent(new Event(type));
  }

  // --- playing -----------------------------------------------------------------------------

  #startPlay(fromStartAttribute) {
    this.#play = { number: ++this.#plays, over: false, paused: false, hiddenPause: false, end: null };
    this.sceneEnds = [];
    this.#lastTimeUpdate = -Infinity;
    const moment = fromStartAttribute ? this.getAttribute("start") : null;
    const hundredths = this.#timeOfDay();
    const number = this.#play.number;
    this.call("start", moment, this.#rate, hundredths).then((answer) => {
      // { unknown } when the start attribute names no moment; { pastEnd, endSeconds } when it
      // lies past the end
      if (moment) this.dispatchEvent(new CustomEvent("vemu-start-moment", { detail: answer }));
    });
    this.call("timeline").then((scenes) => this.#noteTimeline(number, scenes));
    this.#fire("play");
    this.#fire("playing");
  }

  // Before the first play, its duration and chapters, so that the controls show them already:
  // the run that a play at the time of day asked for would play.
  async #learnDuration() {
    await this.#whenReady();
    if (this.#play) return;
    const scenes = await this.call("prepare", this.#timeOfDay());
    if (!this.#play) this.#noteScenes(scenes);
  }

  // The time of day of the plays, in hundredths since midnight: the attribute's, or noon for
  // the benchmark (whose scene times it compares), or -1 for the local clock's.
  #timeOfDay() {
    return parseTimeOfDay(this.getAttribute("time-of-day")) ?? (this.bench ? 12 * 360_000 : -1);
  }

  #noteTimeline(number, scenes) {
    if (this.#play?.number !== number) return;
    const first = !this.#metadata;
    this.#noteScenes(scenes);
    if (!first) return;
    this.#metadata = true;
    this.#fire("loadedmetadata");
    this.#fire("loadeddata");
    this.#fire("canplay");
    this.#fire("canplaythrough");
  }

  // The scenes as the chapters' cues and their sum as the duration, where they differ from those
  // known.
  #noteScenes(scenes) {
    if (JSON.stringify(scenes) === JSON.stringify(this.#scenes)) return;
    this.#scenes = scenes;
    for (const cue of [...(this.#chapters.cues ?? [])]) this.#chapters.removeCue(cue);
    for (const { name, start, length } of scenes) {
      this.#chapters.addCue(new VTTCue(start, start + length, name));
    }
    // Controls read the chapters again when the list of tracks changes, as before a play, with no
    // loadedmetadata yet, they must.
    this.textTracks.dispatchEvent(new Event("change"));
    const duration = scenes.reduce((sum, s) => sum + s.length, 0);
    if (duration === this.#duration) return;
    this.#duration = duration;
    this.#fire("durationchange");
  }

  #setPaused(paused) {
    const play = this.#play;
    if (!play || play.over || paused === play.paused) return;
    play.paused = paused;
    if (!paused) play.hiddenPause = false;
    this.tell(paused ? "paused" : "");
    this.call("setPaused", paused);
    this.#fire(paused ? "pause" : "play");
    if (!paused) this.#fire("playing");
  }

  // A seek of an ended play plays the run again from the moment it asks for.
  #resumeEnded() {
    if (!this.#play?.over) return;
    this.#play.over = false;
    this.#play.end = null;
    this.#play.paused = false;
    this.#fire("play");
    this.#fire("playing");
  }

  // A hidden tab pauses, and its showing again resumes where it was, unless the pause was
  // asked for before it hid.
  #noteVisibility() {
    const play = this.#play;
    if (!play || play.over) return;
    if (document.hidden) {
      if (play.paused) return;
      this.#setPaused(true);
      play.hiddenPause = true;
    } else if (play.hiddenPause) {
      this.#setPaused(false);
    }
  }

  #noteState(state) {
    const placeText = JSON.stringify(state.place);
    const moved = placeText !== JSON.stringify(this.#latest?.place);
    if (state.place && placeText !== this.#placed) this.#placePicture(state.place, placeText);
    const play = this.#play;
    if (!play || state.play !== play.number) {
      if (moved && this.#latest) this.#latest = { ...this.#latest, place: state.place };
      return;
    }
    this.#latest = state;
    if (state.drawn && !this.#drawn) {
      this.#drawn = true;
      this.#showPoster();
    }
    if (moved && this.#shownMessage) this.#drawMessage(this.#shownMessage);
    if (this.bench) this.#logSceneEnds(state.sceneEnds);
    if (!this.paused && performance.now() - this.#lastTimeUpdate >= TIME_UPDATE_MS - 20) this.#timeUpdate();
    this.#noteEnd(state);
  }

  // A seek's and the end's come at once; while it plays, the next comes a quarter of a second
  // after the last.
  #timeUpdate() {
    this.#lastTimeUpdate = performance.now();
    this.#fire("timeupdate");
  }

  #noteEnd(state) {
    const play = this.#play;
    if (play.over || this.#seeks > 0) return;
    const end = this.readEnd(state);
    if (!end.ended) return;
    if (this.loop && end.status === 0) {
      this.seekWith("seek", 0, true);
      return;
    }
    play.over = true;
    play.end = { status: end.status, message: end.message };
    this.#timeUpdate();
    this.#fire("pause");
    this.#fire("ended");
  }

  #logSceneEnds(ends) {
    for (const { name, seconds } of ends) {
      const log = this.sceneEnds;
      const scene = { name, seconds, duration: seconds - (log.length ? log.at(-1).seconds : 0) };
      log.push(scene);
      console.log(`vemu-bench ${scene.name} ${scene.duration.toFixed(4)} s, ends at ${seconds.toFixed(4)} s`);
    }
  }

  // --- the canvas and the messages -----------------------------------------------------------

  #deviceSize(element) {
    const ratio = window.devicePixelRatio || 1;
    return {
      width: Math.max(1, Math.round(element.clientWidth * ratio)),
      height: Math.max(1, Math.round(element.clientHeight * ratio)),
    };
  }

  // The worker sizes the canvas to the picture alone, which goes where it lies on the element;
  // the element's black is the rest. Until the first picture the canvas is not shown.
  #placePicture(place, placeText) {
    this.#placed = placeText;
    const ratio = window.devicePixelRatio || 1;
    // Shown first where it lies, it comes without moving anything.
    Object.assign(this.#canvas.style, {
      display: "block",
      left: `${place.x / ratio}px`,
      top: `${place.y / ratio}px`,
      width: `${place.width / ratio}px`,
      height: `${place.height / ratio}px`,
    });
  }

  #fit() {
    if (!this.#worker) return;
    // The overlay covers the element, as the picture's room does.
    const size = this.#deviceSize(this.#overlay);
    if (size.width !== this.#pictureSize.width || size.height !== this.#pictureSize.height) {
      this.#pictureSize = size;
      this.call("setSize", size.width, size.height);
      this.dispatchEvent(new Event("vemu-resize"));
    }
    if (this.#fitOverlay() && this.#shownMessage) this.#drawMessage(this.#shownMessage);
  }

  #fitOverlay() {
    const { width, height } = this.#deviceSize(this.#overlay);
    if (this.#overlay.width === width && this.#overlay.height === height) return false;
    this.#overlay.width = width;
    this.#overlay.height = height;
    return true;
  }

  async #drawMessage(text) {
    const asked = ++this.#messagesAsked;
    const place = this.#latest?.place;
    const image = text && place ? await this.call("messageImage", text, place.height) : null;
    if (asked !== this.#messagesAsked) return; // a later message has its turn
    this.#fitOverlay();
    const context2d = this.#overlay.getContext("2d");
    context2d.clearRect(0, 0, this.#overlay.width, this.#overlay.height);
    // Hidden while empty, it costs the frames that draw the picture nothing.
    this.#overlay.style.visibility = image ? "visible" : "hidden";
    if (!image) return;
    context2d.putImageData(new ImageData(image.pixels, image.width, image.height),
                           Math.round(place.x + image.dx), Math.round(place.y + image.dy));
  }

  // The descriptions track's cues, from the file the attribute names; a file that cannot be
  // read leaves the track empty and says why (vemu-problem is for what stops the intro).
  async #loadDescriptions() {
    const src = this.getAttribute("descriptions");
    for (const cue of this.#descriptionCues.splice(0)) this.#descriptions.removeCue(cue);
    if (!src) return;
    try {
      const response = await fetch(new URL(src, document.baseURI));
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      const cues = parseWebVtt(await response.text());
      if (this.getAttribute("descriptions") !== src) return; // another file was asked for since
      this.#descriptionCues = cues.map(({ start, end, text }) => new VTTCue(start, end, text));
      for (const cue of this.#descriptionCues) this.#descriptions.addCue(cue);
      this.dispatchEvent(new Event("vemu-descriptions"));
    } catch (error) {
      console.warn(`No words on the screen from ${src}: ${error.message}`);
    }
  }

  // The poster shows until the canvas has a picture of the intro.
  #showPoster() {
    const src = this.poster;
    this.#poster.hidden = !src || this.#drawn;
    if (src) this.#poster.src = new URL(src, document.baseURI).href;
  }
}

if (!customElements.get("vemu-video")) customElements.define("vemu-video", VemuVideo);
