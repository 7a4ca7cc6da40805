// The page around the intro: <vemu-video> (vemu-video.js) inside Media Chrome's controls, with
// buttons of ours in their style (loop, look, the two screenshots, help). The keys are the
// player's table of commands; the address names the moment (#t=SECONDS, written rounded down
// to the millisecond, so that it reloads to the same refresh) and follows every seek, and
// editing it seeks there. ?bench=1 also logs when each scene ends; #t= or ?t= starts at a
// moment (seconds, m:ss.fff or a scene's name), ?speed= plays faster or slower (0.25 to 4),
// ?loop=1 starts over at the end, ?autoplay=0 (or a wish for reduced motion) waits for a
// click, ?time-of-day=HH:MM:SS.cc fixes the random numbers' seed, ?look=sharp starts with
// square pixels. A setting it cannot use says so, and what plays instead (settings.js).
import "media-chrome/dist/media-controller.js";
import "media-chrome/dist/media-control-bar.js";
import "media-chrome/dist/media-play-button.js";
import MediaTimeDisplay from "media-chrome/dist/media-time-display.js";
import MediaPlaybackRateButton from "media-chrome/dist/media-playback-rate-button.js";
import { MediaChromeButton } from "media-chrome/dist/media-chrome-button.js";
import MediaTimeRange from "media-chrome/dist/media-time-range.js";
import "media-chrome/dist/menu/media-settings-menu.js";
import "media-chrome/dist/menu/media-settings-menu-button.js";
import { MediaSettingsMenuItem } from "media-chrome/dist/menu/media-settings-menu-item.js";
import "media-chrome/dist/menu/media-playback-rate-menu.js";
import { RangeAnimation } from "media-chrome/dist/utils/range-animation.js";
import { formatTime } from "media-chrome/dist/utils/time.js";

import { momentText } from "./vemu-video.js";
import { keyName } from "./keys.js";
import { momentNotices, noticeText, readSettings } from "./settings.js";
import "./offline.js";

// The time range moves when the element says where the intro is (timeupdate, four times a
// second), not at every display frame: a glide would cost this thread a frame at each refresh
// while the intro plays in its worker.
RangeAnimation.prototype.start = function start() {};

const screen = document.getElementById("screen");
const video = document.getElementById("video");
const statusLine = document.getElementById("status");
const message = document.getElementById("message");
const card = document.getElementById("card");
const cardButton = document.getElementById("card-button");
const againButton = document.getElementById("again");
const help = document.getElementById("help-panel");

// "0:46.5": minutes, seconds and tenths, the tenths cut, not rounded, as the address is.
const clock = (seconds) => {
  const tenths = Math.floor(Math.max(0, seconds) * 10 + 1e-6);
  return `${Math.floor(tenths / 600)}:${String(Math.floor(tenths / 10) % 60).padStart(2, "0")}.${tenths % 10}`;
};

// The time range, named for a screen reader with where it is, of how long, in which scene.
class VemuTimeRange extends MediaTimeRange {
  attributeChangedCallback(name, oldValue, newValue) {
    super.attributeChangedCallback(name, oldValue, newValue);
    this.describe();
  }
  connectedCallback() {
    super.connectedCallback();
    this.range.addEventListener("input", () => this.describe(this.range.valueAsNumber * video.duration));
    this.describe();
  }
  describe(seconds = video.currentTime) {
    if (!(video.duration > 0)) return;
    const scene = video.scenes.findLast((s) => s.start <= seconds + 1e-9)?.name ?? "";
    this.range.setAttribute("aria-valuetext", `${clock(seconds)} of ${clock(video.duration)}, ${scene}`);
  }
}
customElements.define("vemu-time-range", VemuTimeRange);

// A name that holds the text on show, as a control's name must for those who speak its label.
class VemuRateButton extends MediaPlaybackRateButton {
  attributeChangedCallback(name, oldValue, newValue) {
    super.attributeChangedCallback(name, oldValue, newValue);
    this.setAttribute("aria-label", `Speed ${this.container.textContent}`);
  }
}
customElements.define("vemu-rate-button", VemuRateButton);

// The time on show is text to read, not a control: the time range says the same to a screen
// reader. The duration shows with its tenths, as the address and the time range write moments;
// the time that runs, which changes twice a second, in whole seconds.
class VemuTimeDisplay extends MediaTimeDisplay {
  connectedCallback() {
    super.connectedCallback();
    this.removeAttribute("aria-label");
  }
  update() {
    super.update();
    // Until the intro's length is known, Media Chrome's "0:00 / 0:00" would be wrong; it keeps
    // its room, unseen, so that nothing moves once the length shows.
    const known = this.mediaDuration > 0;
    this.toggleAttribute("data-unknown", !known);
    if (!known) return;
    const label = `${formatTime(this.mediaCurrentTime ?? 0)}&nbsp;/&nbsp;${clock(this.mediaDuration)}`;
    const slot = this.shadowRoot.querySelector("slot");
    if (slot.innerHTML !== label) slot.innerHTML = label;
  }
}
customElements.define("vemu-time-display", VemuTimeDisplay);

// A button of ours in Media Chrome's style: its label is its text, its action the page's.
class VemuButton extends MediaChromeButton {
  handleClick() {
    this.dispatchEvent(new CustomEvent("vemu-press", { bubbles: true }));
  }
}
customElements.define("vemu-button", VemuButton);

// An item of ours in the menu of a narrow screen: as the bar's button of the same action. Its
// action done, the menu closes, as a checkbox item's does by itself.
class VemuMenuItem extends MediaSettingsMenuItem {
  handleClick() {
    if (this.hasAttribute("disabled")) return;
    this.dispatchEvent(new CustomEvent("vemu-press", { bubbles: true }));
    if (this.type !== "checkbox") closeMenu();
  }
}
// No mark of a submenu: it acts at once.
VemuMenuItem.getSuffixSlotInnerHTML = () => "";
customElements.define("vemu-menu-item", VemuMenuItem);

function closeMenu() {
  const menu = document.getElementById("menu");
  if (menu.hidden) return;
  menu.hidden = true;
  document.getElementById("more").focus();
}

// The bar's button and the menu's item of an action.
const controlsOf = (action) => document.querySelectorAll(`[data-action="${action}"]`);

// What the address asks for, and what of it the page cannot use.
const settings = readSettings(location);
const { bench, moment: startMoment } = settings.values;
const momentInAddress = () => new URLSearchParams(location.hash.slice(1)).get("t");
const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)").matches;
const autoplayAsked = new URLSearchParams(location.search).has("autoplay") && settings.values.autoplay;
const autoplay = settings.values.autoplay && !(reducedMotion && !autoplayAsked);
// The one message of the settings it cannot use, the start moment's among them once the player
// has read it; it stands before what the status line says of the intro.
let notice = noticeText(settings.notices);

function showStatus(state, text, withNotice = false) {
  statusLine.dataset.state = state;
  statusLine.toggleAttribute("data-notice", withNotice);
  statusLine.textContent = text;
}

// The status with the settings' notice before it, or the notice alone while it plays.
function showStatusWithNotice(state, text) {
  if (!notice) showStatus(state, text);
  else showStatus(state, state === "playing" ? notice : `${notice} ${text}`, true);
}

function showProblem(text) {
  showStatus("error", "The intro cannot play.");
  message.textContent = text;
  message.hidden = false;
  for (const action of ["screenshot", "shown-screenshot"]) setDisabledAll(action, true);
}

function setDisabled(button, disabled) {
  button.toggleAttribute("disabled", disabled);
  button.setAttribute("aria-disabled", String(disabled));
}

function setDisabledAll(action, disabled) {
  for (const control of controlsOf(action)) setDisabled(control, disabled);
}

// A toggle's state, as the bar's button (pressed) and the menu's item (checked) show it.
function showOn(action, on) {
  for (const control of controlsOf(action)) {
    if (control.localName === "vemu-menu-item") control.checked = on;
    else control.setAttribute("aria-pressed", String(on));
  }
}

// The card over the picture: the end's, or the one that waits for a click to play.
function showCard(text) {
  cardButton.textContent = text;
  card.hidden = !text;
}

// --- the page's test hooks ---------------------------------------------------------------------

const page = {
  get readState() {
    return video.readEnd;
  },
  set readState(f) {
    video.readEnd = f;
  },
  get scenes() {
    return video.sceneEnds;
  },
  periodNanoseconds: () => video.call("periodNanoseconds"),
  position: () => video.call("position"),
  standing: () => video.call("standing"),
  longestFrameWait: () => video.call("longestFrameWait"),
  readCanvas: () => video.call("readCanvas"),
  canvasPixel: (x, y) => video.call("pixel", x, y),
  timelineSeconds: () => (video.duration > 0 ? video.duration : 0),
  // The keys the page acts on, each with its command's name, and the table it took them from.
  keys: () => Object.fromEntries(commandOfKey),
  commands: () => commandTable,
  keyName,
  playingAt: null, // when the first play began, in ms since the page's navigation began
};
window.vemuPage = page;

// --- the address -------------------------------------------------------------------------------

// The moment the address last named, as this page wrote it or was given it.
let addressMoment = startMoment;

function noteSeekInAddress() {
  addressMoment = momentText(video.currentTime);
  history.replaceState(null, "", `${location.pathname}${location.search}#t=${addressMoment}`);
}

// An edited #t= seeks there.
function noteHashChange() {
  const moment = momentInAddress();
  if (!moment || moment === addressMoment) return;
  addressMoment = moment;
  if (video.ended || !video.paused || video.readyState > 0) seekToMoment(moment);
}

async function seekToMoment(moment) {
  const at = await video.call("parseMoment", moment).catch(() => null);
  if (at === null || at < 0) {
    showStatus("error", `No such moment: ${moment}.`);
    return;
  }
  video.currentTime = at / 1e9;
}

// --- commands ----------------------------------------------------------------------------------

function toggleLook() {
  video.look = video.look === "crt" ? "sharp" : "crt";
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (screen.requestFullscreen) {
    screen.requestFullscreen().catch((error) => showStatus("error", `No fullscreen: ${error.message}`));
  }
}

let shotsSaved = 0;

// Downloads a PNG as vemu-0001.png, vemu-0002.png and so on.
function download(blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = `vemu-${String(++shotsSaved).padStart(4, "0")}.png`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
}

// What the monitor shows as the desktop's screenshots have it (indexed), or what the canvas
// shows, at its size and in its look (RGB).
function saveScreenshot(shown) {
  return video
    .call(shown ? "shownScreenshot" : "screenshot")
    .then(download)
    .catch((error) => showStatus("error", `No screenshot: ${error.message}`));
}

function showHelp(shown) {
  help.hidden = !shown;
  document.getElementById("help").setAttribute("aria-expanded", String(shown));
}

// The controls show for a while, as after a mouse move: at the start, and after a key.
function showControls() {
  screen.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, pointerType: "mouse" }));
}

function togglePause() {
  if (video.paused) video.play();
  else video.pause();
}

// The commands the page does itself; the player does the rest of its table (video.command).
const PAGE_ACTIONS = {
  // Media Chrome's play button pauses through the element, and so do the keys.
  pause: togglePause,
  fullscreen: toggleFullscreen,
  screenshot: () => saveScreenshot(false),
  "shown-screenshot": () => saveScreenshot(true),
  help: () => showHelp(help.hidden),
};
function perform(name) {
  if (name === "look" && !video.crtFits) {
    video.tell("the crt look needs a larger picture");
    return;
  }
  (PAGE_ACTIONS[name] ?? (() => video.command(name)))();
}

// The player's table of commands, and the page's keys from it: key -> command name.
let commandTable = [];
const commandOfKey = new Map();
function learnKeys(table) {
  commandTable = table;
  commandOfKey.clear();
  for (const row of table) {
    if (!row.page) continue;
    for (const key of row.keys) commandOfKey.set(key, row.name);
  }
  help.querySelector("dl").replaceChildren(
    ...table.filter((row) => row.page).flatMap((row) => {
      const keys = document.createElement("dt");
      keys.textContent = row.keys.join(", ");
      const what = document.createElement("dd");
      what.textContent = row.help;
      return [keys, what];
    }),
  );
  // The key hint of each control that performs a command of the table.
  for (const row of table) {
    if (!COMMAND_CONTROLS.has(row.name)) continue;
    for (const control of controlsOf(row.name)) {
      control.setAttribute("aria-keyshortcuts", row.keys.map(ariaKey).join(" "));
    }
  }
}

// The actions of controls that are commands of the player's table.
const COMMAND_CONTROLS = new Set(["loop", "look", "screenshot", "shown-screenshot", "help", "fullscreen"]);
// A key of the table as aria-keyshortcuts writes it.
const ariaKey = (key) => key.replace("Left", "ArrowLeft").replace("Right", "ArrowRight")
  .replace("Esc", "Escape").replace("?", "Shift+?");

// The commands a held key repeats.
const REPEATING = new Set(["step-on", "step-back", "second-back", "second-on", "ten-seconds-back",
                           "ten-seconds-on", "previous-scene", "next-scene"]);

// The keys that would scroll a page, this one or the one it is embedded in.
const SCROLLING = new Set(["Space", "Left", "Right", "Up", "Down", "PageUp", "PageDown", "Home", "End",
                           "Shift+Left", "Shift+Right"]);

function onKey(event) {
  const key = keyName(event);
  if (SCROLLING.has(key)) event.preventDefault();
  if (!key || event.ctrlKey || event.metaKey) return;
  // The help shows until any key, which does nothing more.
  if (!help.hidden) {
    showHelp(false);
    event.preventDefault();
    return;
  }
  if (key === "Enter" && !card.hidden) {
    event.preventDefault();
    if (!event.repeat) cardButton.click();
    return;
  }
  const name = commandOfKey.get(key);
  if (!name) return;
  // A key on a focused button presses the button, not the command of the same key.
  if ((key === "Space" || key === "Enter") && event.target.closest?.("button, vemu-button, [role=button]")) return;
  event.preventDefault();
  if (event.repeat && !REPEATING.has(name)) return;
  if (!video.readyState && !PAGE_ACTIONS[name]) return;
  perform(name);
  showControls();
}

// --- taps on the picture -------------------------------------------------------------------------

// A click on the picture pauses or resumes at once. A tap does so while the controls show; while
// they are hidden (as they are after a while of playing), it only brings them back, as a phone's
// video players do. A second click or tap within a double tap's time takes back what the first
// did and toggles fullscreen instead.
const DOUBLE_TAP_MS = 350;
let lastTap = { at: -Infinity, toggled: false };
// Whether the pointer now going down is a touch that finds the controls hidden; noted before
// Media Chrome, which shows them at its end, hears it.
let tapShowsControls = false;
function notePointerDown(event) {
  tapShowsControls = event.pointerType === "touch" && screen.hasAttribute("userinactive") && !video.paused;
}

function onPictureTap(event) {
  if (event.button !== 0 || !video.readyState || video.ended) return;
  const now = event.timeStamp;
  if (now - lastTap.at < DOUBLE_TAP_MS) {
    if (lastTap.toggled) togglePause();
    lastTap = { at: -Infinity, toggled: false };
    toggleFullscreen();
    return;
  }
  lastTap = { at: now, toggled: !tapShowsControls };
  if (lastTap.toggled) togglePause();
}

// --- how the intro stands ----------------------------------------------------------------------

function describeEnd({ status, message: text }) {
  if (text) return `The intro stopped with an error: ${text} (exit status ${status}).`;
  return `The intro has ended (exit status ${status}).`;
}

function noteEnded() {
  const end = video.endState;
  if (bench) console.log("vemu-bench end");
  showStatusWithNotice(end.message ? "error" : "ended", describeEnd(end));
  statusLine.dataset.status = String(end.status);
  if (end.message) {
    message.textContent = end.message;
    message.hidden = false;
  }
  againButton.hidden = false;
  showCard("The end \u2014 Play again (Enter)");
}

function notePlaying() {
  page.playingAt ??= performance.now();
  showCard("");
  message.hidden = true;
  againButton.hidden = true;
  delete statusLine.dataset.status;
  showStatusWithNotice("playing", "Playing.");
}

// What the player made of the address's start moment: none such, or past the end.
function noteStartMoment({ detail }) {
  notice = noticeText([...settings.notices, ...momentNotices(settings.values, detail)]);
  if (video.ended) noteEnded();
  else if (!video.paused) notePlaying();
}

// Hundredths since midnight as HH:MM:SS.cc, as the element's time-of-day reads it.
function timeOfDayText(hundredths) {
  const two = (n) => String(Math.floor(n)).padStart(2, "0");
  return `${two(hundredths / 360_000)}:${two((hundredths / 6000) % 60)}:${two((hundredths / 100) % 60)}.${two(hundredths % 100)}`;
}

function notePaused() {
  if (!video.ended) showStatus("paused", "Paused (Space or P resumes).");
}

// The look button offers the other look, or says that the picture is too small for crt.
function showLook() {
  const other = video.look === "crt" ? "Sharp pixels" : "CRT look";
  const fits = video.crtFits;
  for (const control of controlsOf("look")) {
    control.textContent = other;
    control.setAttribute("aria-label", fits ? `Look: ${other}` : `Look: ${other}, needs a larger picture`);
    setDisabled(control, !fits);
  }
}

// --- the words on the screen --------------------------------------------------------------------

// The descriptions track, while a visitor has it on: the live region says each cue as the
// intro comes to it, by play or by a seek; of the cues on the screen together (the greetings'
// lines stay as the next come), the one that came last.
const wordsSaid = document.getElementById("words-said");
let wordsCue = null;
const wordsTrack = () => [...video.textTracks].find((track) => track.kind === "descriptions");

function sayWords() {
  const track = wordsTrack();
  if (track.mode === "disabled") return;
  const t = video.currentTime;
  const cue = [...track.cues].findLast((c) => c.startTime <= t + 1e-9 && t < c.endTime) ?? null;
  if (cue === wordsCue) return;
  wordsCue = cue;
  if (cue) wordsSaid.textContent = cue.text;
}

function toggleWords() {
  const track = wordsTrack();
  track.mode = track.mode === "disabled" ? "hidden" : "disabled";
  const on = track.mode !== "disabled";
  showOn("words", on);
  wordsCue = null;
  wordsSaid.textContent = "";
  if (on) sayWords();
}

// The menu's speed item says the speed, as it shows it beside its label.
function showRate() {
  document.getElementById("menu-rate").setAttribute("aria-label", `Speed ${video.playbackRate}x`);
}

function showLoop() {
  showOn("loop", video.loop);
}

// A narrow screen shows the button's icon, a wide one its label; its name is the label's.
function showFullscreen() {
  const label = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
  const button = document.getElementById("fullscreen");
  button.querySelector(".label").textContent = label;
  button.setAttribute("aria-label", label);
}

// --- setting up ----------------------------------------------------------------------------------

function wireButtons() {
  const press = {
    loop: () => video.command("loop"),
    words: toggleWords,
    look: () => video.crtFits && toggleLook(),
    screenshot: () => saveScreenshot(false),
    "shown-screenshot": () => saveScreenshot(true),
    help: () => showHelp(help.hidden),
    fullscreen: toggleFullscreen,
  };
  for (const [name, action] of Object.entries(press)) {
    for (const control of controlsOf(name)) control.addEventListener("vemu-press", action);
  }
  againButton.onclick = () => video.play();
  cardButton.onclick = () => video.play();
  help.addEventListener("click", () => showHelp(false));
  setDisabled(document.getElementById("fullscreen"), !document.fullscreenEnabled);
  document.getElementById("more").setAttribute("aria-label", "More: speed, loop, words, look, PNG, keys");
}

function start() {
  const { look, loop, speed, timeOfDay } = settings.values;
  video.bench = bench;
  video.look = look;
  video.loop = loop;
  video.playbackRate = speed;
  if (timeOfDay >= 0) video.setAttribute("time-of-day", timeOfDayText(timeOfDay));
  if (startMoment) video.setAttribute("start", startMoment);

  video.call("commands").then(learnKeys);
  wireButtons();
  showLook();
  showLoop();
  showRate();
  video.addEventListener("ratechange", showRate);
  video.addEventListener("playing", notePlaying);
  video.addEventListener("pause", notePaused);
  video.addEventListener("ended", noteEnded);
  video.addEventListener("vemu-problem", (event) => showProblem(event.detail));
  video.addEventListener("vemu-start-moment", noteStartMoment);
  video.addEventListener("vemu-descriptions", () => setDisabledAll("words", false));
  video.addEventListener("timeupdate", sayWords);
  video.addEventListener("seeked", () => {
    sayWords();
    if (video.readyState) noteSeekInAddress();
  });
  new MutationObserver(() => {
    showLook();
    showLoop();
  }).observe(video, { attributes: true, attributeFilter: ["look", "loop"] });
  screen.addEventListener("pointerdown", notePointerDown, { capture: true });
  video.addEventListener("click", onPictureTap);
  video.addEventListener("vemu-resize", showLook);
  document.addEventListener("keydown", onKey);
  document.addEventListener("keyup", (event) => {
    if (event.key === " ") event.preventDefault();
  });
  document.addEventListener("fullscreenchange", showFullscreen);
  window.addEventListener("hashchange", noteHashChange);

  showControls();
  if (autoplay) {
    video.play().catch(() => {});
  } else {
    showStatusWithNotice("ready", "Ready.");
    showCard("\u25B6 Play");
  }
}

start();
