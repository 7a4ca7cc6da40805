"use strict";
// The intro's player: a worker of the page. It runs the module and draws on the page's canvas,
// which the page hands over as an OffscreenCanvas, so that the page's own thread keeps only the
// page (keys, buttons, the timeline and messages). The intro plays in short slices of period
// time; between them it sleeps, which yields to this worker's event loop (vemu.js is built
// with Asyncify). Meanwhile the worker takes the page's requests and, at an animation frame
// after each change, draws the picture the monitor shows as the desktop window does, 4:3 and
// letterboxed in its look. It posts how the intro stands after each request and whenever the
// intro ends, pauses, seeks, ends a scene or moves its picture, and otherwise four times a
// second while it plays: every message costs the page's thread a task, and so each frame would.
//
// Requests come as { id, call, args } and are answered as { id, value } or { id, error }; the
// state comes as { state }, a failure of the module as { problem }.

const STATE_MS = 250;
// The module's files; the site's build (build.mjs) names them by their contents.
const MODULE_SCRIPT = typeof VEMU_MODULE_SCRIPT === "string" ? VEMU_MODULE_SCRIPT : "vemu.js";
const MODULE_WASM = typeof VEMU_MODULE_WASM === "string" ? VEMU_MODULE_WASM : "vemu.wasm";

let module = null;
let canvas = null;
let context = null;
let bench = false;
// How many plays the page has asked for: what the worker says is of the last.
let plays = 0;
// From here the text screen's cursor blinks, as the window's does from its opening.
const openedAt = performance.now();

// --- the picture ----------------------------------------------------------------------------

// The canvas's size in device pixels, as the page measures it, and the look it asks for.
let size = { width: 1, height: 1 };
let look = "crt";
// The size and look the canvas was last drawn at, to draw only on a change.
let shownKey = "";
// Whether the picture last taken from the module was taken in a pause: it is the last one
// until the pause ends.
let takenPaused = false;
// The picture in its look as the module draws it; only the part drawn again goes on the
// canvas, straight from the module's memory (the image is made again when that moves or grows).
let lookImage = null;
// How many times a picture has gone on the canvas, for the benchmark: each costs a frame of the
// canvas, in this worker and in the browser's compositor.
let picturesDrawn = 0;
// Where the picture went on the canvas, for the page's messages over it.
let shownPlace = null;
// The play whose picture the canvas shows, once one has been drawn (0: none yet).
let drawnPlay = 0;
// The moment the canvas's picture is of, in ms since the worker began, or null before the first.
let shownAt = null;

// The look's number in the module's table of looks, for the look's name in `look`: set with it
// by showLook only, whether the page or a command turned the look.
let lookIndex = 0;
// A look's number in the module's table of looks, by its name.
function lookNumber(name) {
  for (let i = 0; i < module._vemu_look_count(); ++i) {
    if (module.UTF8ToString(module._vemu_look_name(i)) === name) return i;
  }
  return 0;
}
// The canvas shows the look of this name from the next picture on.
function showLook(name) {
  look = name;
  lookIndex = lookNumber(name);
}

// The canvas holds the picture alone, where the page places it over its black: a frame of the
// canvas costs the worker and the compositor by its pixels, and the black bars beside a 4:3
// picture would be half of them on a phone held upright.
function drawPicture(whole) {
  const at = module._vemu_look_draw(size.width, size.height, lookIndex) >> 2;
  const [x, y, width, height, dx, dy, dw, dh] = module.HEAPF32.subarray(at, at + 8);
  if (width <= 0 || height <= 0) return;
  shownPlace = { x, y, width, height };
  drawnPlay = plays;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    whole = true;
  }
  const pixels = module._vemu_look_pixels();
  const data = lookImage?.data;
  if (!data || data.buffer !== module.HEAPU8.buffer || data.byteOffset !== pixels ||
      lookImage.width !== width || lookImage.height !== height) {
    if (!lookImage || lookImage.width !== width || lookImage.height !== height) whole = true;
    lookImage = new ImageData(
      new Uint8ClampedArray(module.HEAPU8.buffer, pixels, width * height * 4), width, height);
  }
  if (whole || (dw > 0 && dh > 0)) ++picturesDrawn;
  if (whole) {
    context.putImageData(lookImage, 0, 0);
  } else if (dw > 0 && dh > 0) {
    context.putImageData(lookImage, 0, 0, dx, dy, dw, dh);
  }
}

function present(now) {
  const key = `${size.width}x${size.height} ${look}`;
  // A paused picture stands still, the text screen's cursor with it, and costs nothing to
  // keep; only a new size of the canvas draws it again.
  const paused = module._vemu_paused() === 1;
  if (key === shownKey && paused && takenPaused) return;
  module._vemu_frame(now - openedAt);
  shownAt = now - openedAt;
  takenPaused = paused;
  if (key === shownKey && !module._vemu_frame_changed()) return;
  drawPicture(key !== shownKey);
  shownKey = key;
}

// An animation frame presents whenever something may have changed: the module says when the
// intro has changed the picture or come to its end, the text screen's cursor blinks, and the
// page's requests ask for one when the canvas changes size, the look turns or a seek or a
// pause begins. Nothing else asks for frames, which leaves the processor idle while the
// picture stands still.
let requestedAt = null;
let blinkTimer = 0;
let longestFrameWait = 0; // in the benchmark mode, while playing: the longest wait for a frame
const nextFrame = self.requestAnimationFrame
  ? (f) => self.requestAnimationFrame(f)
  : (f) => setTimeout(() => f(performance.now()), 16);

function requestFrame() {
  if (requestedAt !== null) return;
  requestedAt = performance.now();
  nextFrame(frame);
}

function frame(now) {
  const paused = module._vemu_paused() === 1;
  if (bench && !paused && module._vemu_ended() === 0) {
    longestFrameWait = Math.max(longestFrameWait, performance.now() - requestedAt);
  }
  requestedAt = null;
  present(now);
  postNews();
  clearTimeout(blinkTimer);
  const blink = module._vemu_next_blink(now - openedAt);
  if (blink >= 0 && !paused) {
    blinkTimer = setTimeout(requestFrame, Math.max(0, blink - (performance.now() - openedAt)));
  }
}

// --- the intro's state ------------------------------------------------------------------------

let scenesPosted = 0;
// What of the state was last posted that the page must hear of at once.
let newsPosted = "";

// The scenes that have ended since the last post, with the seconds since the start at which
// each did.
function newSceneEnds() {
  const ends = [];
  // A loop or a seek after the end plays the run again, and its scenes from the first.
  if (module._vemu_scene_count() < scenesPosted) scenesPosted = 0;
  for (; scenesPosted < module._vemu_scene_count(); ++scenesPosted) {
    ends.push({
      name: module.UTF8ToString(module._vemu_scene_name(scenesPosted)),
      seconds: module._vemu_scene_seconds(scenesPosted),
    });
  }
  return ends;
}

function readState() {
  const ended = module._vemu_ended() === 1;
  return {
    play: plays,
    position: module._vemu_position(),
    ended,
    status: ended ? module._vemu_status() : 0,
    message: ended ? module.UTF8ToString(module._vemu_message()) : "",
    place: shownPlace,
    drawn: drawnPlay === plays,
    sceneEnds: bench ? newSceneEnds() : [],
  };
}

function news() {
  const place = shownPlace ?? {};
  return [module._vemu_ended(), module._vemu_paused(), module._vemu_seeking(),
          module._vemu_scene_count(), place.x, place.y, place.width, place.height].join();
}

function postState() {
  newsPosted = news();
  postMessage({ state: readState() });
}

function postNews() {
  if (news() !== newsPosted) postState();
}

// While the intro plays, the page hears where it is.
setInterval(() => {
  const playing = module && plays > 0 && module._vemu_ended() === 0;
  if (playing && !(module._vemu_paused() === 1 && takenPaused)) postState();
}, STATE_MS);

// --- screenshots --------------------------------------------------------------------------------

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

// --- the page's requests ------------------------------------------------------------------------

// Hands the module a text, as UTF-8 (the module reads its bytes as code page 437).
function putText(text) {
  const bytes = new TextEncoder().encode(text).subarray(0, module._vemu_text_in_size() - 1);
  const at = module._vemu_text_in();
  module.HEAPU8.set(bytes, at);
  module.HEAPU8[at + bytes.length] = 0;
}

// What a front end shows of the player: { position, paused, speed, loop, look, scene, message,
// duration, ended, help, mark }, position and duration in nanoseconds.
function playerState() {
  return JSON.parse(module.UTF8ToString(module._vemu_state()));
}

// After a seek: the picture of the moment gone to shows, paused too.
function sought(to) {
  takenPaused = false;
  requestFrame();
  return { to, description: module.UTF8ToString(module._vemu_describe(to)) };
}

const calls = {
  // Plays from the start, or first runs freely to `moment` (seconds, m:ss.fff or a scene's
  // name), at the time of day `hundredths` (since midnight; -1 for the local clock's); says
  // whether there was no such moment, in which case it plays from the start, or it lies past
  // the run's end (endSeconds), where the play then stands.
  start(moment, speed, hundredths) {
    ++plays;
    module._vemu_prepare(hundredths);
    let at = 0;
    let unknown = false;
    const last = module._vemu_timeline_count() - 1;
    const endSeconds = module._vemu_timeline_start(last) + module._vemu_timeline_length(last);
    if (moment) {
      putText(moment);
      at = module._vemu_parse_moment();
      unknown = at < 0;
    }
    const pastEnd = at / 1e9 > endSeconds;
    shownKey = "";
    scenesPosted = 0;
    // Returns at the intro's first sleep; the intro goes on between the worker's tasks.
    module._vemu_start(Math.max(0, at), 0, speed);
    requestFrame();
    return { unknown, pastEnd, endSeconds };
  },
  // A moment (seconds, m:ss.fff or a scene's name) in ns of the run that plays, or -1.
  parseMoment(moment) {
    putText(moment);
    return module._vemu_parse_moment();
  },
  // Makes ready the run a play will start at the time of day `hundredths` (-1 for the local
  // clock's), before any play: its scenes, as timeline() gives them.
  prepare(hundredths) {
    module._vemu_prepare(hundredths);
    return calls.timeline();
  },
  // The run's scenes for the timeline: { name, start, length } in seconds.
  timeline() {
    return Array.from({ length: module._vemu_timeline_count() }, (_, i) => ({
      name: module.UTF8ToString(module._vemu_timeline_name(i)),
      start: module._vemu_timeline_start(i),
      length: module._vemu_timeline_length(i),
    }));
  },
  setPaused(paused) {
    module._vemu_set_paused(paused ? 1 : 0);
    // Paused, one more frame shows where the intro stands still.
    requestFrame();
    return module._vemu_paused() === 1;
  },
  seek: (nanoseconds) => sought(module._vemu_seek(nanoseconds)),
  seekRefreshes: (refreshes) => sought(module._vemu_seek_refreshes(refreshes)),
  seekScene: (next) => sought(module._vemu_seek_scene(next ? 1 : 0)),
  // The next speed of the player's, faster or slower, which the intro then plays at.
  changeSpeed(speed, faster) {
    const next = module._vemu_next_speed(speed, faster ? 1 : 0);
    module._vemu_set_speed(next);
    return next;
  },
  // Plays at `speed` (0.25 to 4) from now on.
  setSpeed(speed) {
    module._vemu_set_speed(speed);
    return speed;
  },
  setLook(asked) {
    showLook(asked);
    module._vemu_set_look(lookIndex);
    requestFrame();
  },
  // The player's table of commands: [{ name, keys, help, page }], in the help's order.
  commands: () => JSON.parse(module.UTF8ToString(module._vemu_commands())),
  // Performs the command of this name and answers the player's state (see playerState); an
  // unknown name is an error.
  command(name) {
    putText(name);
    if (module._vemu_command() !== 1) throw new Error(`no such command: ${name}`);
    const state = playerState();
    if (state.look !== look) showLook(state.look);
    takenPaused = false;
    requestFrame();
    return state;
  },
  playerState: () => playerState(),
  setSize(width, height) {
    size = { width, height };
    requestFrame();
  },
  // The message as the presenters lay it over the picture, for a picture this many device
  // pixels high: its size, where it goes from the picture's corner, and its RGBA pixels.
  messageImage(text, pictureHeight) {
    putText(text);
    const at = module._vemu_message_image(pictureHeight);
    const [width, height, dx, dy] = module.HEAP32.subarray(at >> 2, (at >> 2) + 4);
    const pixels = new Uint8ClampedArray(module.HEAPU8.slice(at + 16, at + 16 + width * height * 4).buffer);
    return { width, height, dx, dy, pixels };
  },
  // What the monitor shows now, as a PNG of its exact colour numbers.
  screenshot() {
    const width = module._vemu_screenshot_width();
    const height = module._vemu_screenshot_height();
    const at = module._vemu_screenshot();
    const shot = { width, height, indices: module.HEAPU8.slice(at, at + width * height) };
    const colours = module._vemu_palette();
    return encodePng(shot, module.HEAPU8.slice(colours, colours + 16 * 3));
  },
  // The picture as the canvas shows it, at its size on the screen and in its look, as an RGB PNG.
  shownScreenshot: () => canvas.convertToBlob({ type: "image/png" }),
  // The element's pixels as the page shows them (the canvas's picture where it lies, black
  // around it), the moment they are of and where the picture lies; or one pixel's red, green
  // and blue.
  readCanvas() {
    const { width, height } = size;
    const pixels = new Uint8ClampedArray(width * height * 4);
    for (let i = 3; i < pixels.length; i += 4) pixels[i] = 255;
    const place = shownPlace;
    if (place && place.x + place.width <= width && place.y + place.height <= height) {
      const picture = context.getImageData(0, 0, place.width, place.height).data;
      for (let y = 0; y < place.height; ++y) {
        const row = picture.subarray(y * place.width * 4, (y + 1) * place.width * 4);
        pixels.set(row, ((place.y + y) * width + place.x) * 4);
      }
    }
    return { width, height, pixels, shownAt, place };
  },
  pixel(x, y) {
    const place = shownPlace;
    const inside = place && x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
    if (!inside) return [0, 0, 0];
    return [...context.getImageData(x - place.x, y - place.y, 1, 1).data.subarray(0, 3)];
  },
  periodNanoseconds: () => module._vemu_period_nanoseconds(),
  position: () => module._vemu_position(),
  // Whether the intro stands still, paused, where it came to.
  standing: () => module._vemu_standing() === 1,
  longestFrameWait: () => longestFrameWait,
  picturesDrawn: () => picturesDrawn,
};

// The requests after which the page has nothing new to hear: those that only read, and the
// preparing of a run before any play.
const READS = new Set(["readCanvas", "pixel", "periodNanoseconds", "position", "standing",
                       "longestFrameWait", "picturesDrawn", "timeline", "prepare", "parseMoment",
                       "commands", "playerState"]);

async function answer({ id, call, args }) {
  try {
    const value = await calls[call](...args);
    postMessage({ id, value });
  } catch (error) {
    postMessage({ id, error: String(error?.message ?? error) });
  }
  // What the request changed, the page hears at once.
  if (!READS.has(call)) postState();
}

// The first message hands over the canvas and says how the plays go; the module loads then.
self.onmessage = ({ data }) => {
  canvas = data.canvas;
  context = canvas.getContext("2d", { alpha: false, desynchronized: true });
  bench = data.bench;
  look = data.look;
  // The module's files, by the names the site's build gave them, beside this script's own.
  const base = data.base ?? self.location.href;
  const moduleFile = (name) => new URL(name, base).href;
  const early = [];
  self.onmessage = ({ data: request }) => early.push(request);
  const options = {
    onRuntimeInitialized() {
      module = options;
      showLook(look);
      module._vemu_set_look(lookIndex);
      // Only the benchmark logs the scenes' ends: the page users get plays without the log.
      module._vemu_log_scenes(bench ? 1 : 0);
      module.vemuNews = () => {
        // A paused picture may change too, by a seek or a step.
        takenPaused = false;
        requestFrame();
      };
      self.onmessage = ({ data: request }) => answer(request);
      postMessage({ ready: true });
      for (const request of early) answer(request);
      requestFrame();
    },
    onAbort(what) {
      postMessage({ problem: `The intro's module failed: ${what}` });
    },
    locateFile: (name) => moduleFile(name.endsWith(".wasm") ? MODULE_WASM : name),
    printErr(text) {
      console.warn(text);
    },
  };
  try {
    importScripts(moduleFile(MODULE_SCRIPT));
  } catch (error) {
    postMessage({ problem: `The intro's module (vemu.js) could not be loaded: ${error.message}` });
    return;
  }
  // The module's script defines its factory (createVemuModule), which makes the module with
  // these options; their object is the module then.
  self.createVemuModule(options).catch(() => {}); // onAbort has told the page
};
