// The page's settings, read from its address: what each asks for, and for each one the page
// cannot use, a short notice of which it was and what plays instead.
//   readSettings(location) -> { values, notices }
//   momentNotices(values, answer) -> the notices of the start moment, once the player has read it
//   noticeText(notices) -> the one message the page shows for them, or ""
// A value is quoted cut to a length a status line can hold: a notice never grows with what the
// address holds.

const SPEEDS = { least: 0.25, most: 4 };
const LOOKS = ["crt", "sharp"];
const YES = ["1", "true", "yes"];
const NO = ["0", "false", "no"];
// Names that sites and mail add to shared links; they are not the page's to read.
const PASSED_ON = [/^utm_/, /^fbclid$/, /^gclid$/];
const KNOWN = ["t", "speed", "loop", "autoplay", "time-of-day", "look", "bench"];
const VALUE_CHARACTERS = 24;
const NOTICES_SHOWN = 2;
// The virtual host's time of day, which the benchmark plays at so that its scene times repeat.
const BENCH_TIME_OF_DAY = 12 * 3600 * 100;

// "?name=value" as given, the value cut to VALUE_CHARACTERS.
function quote(name, value, prefix = "?") {
  const shown = [...value];
  const cut = shown.length > VALUE_CHARACTERS ? `${shown.slice(0, VALUE_CHARACTERS).join("")}…` : value;
  return `${prefix}${name}=${cut}`;
}

// A switch: 1, true or yes; 0, false or no; anything else is `fallback`, with a notice.
function readSwitch(query, name, fallback, otherwise, notices) {
  const value = query.get(name);
  if (value === null) return fallback;
  if (YES.includes(value.toLowerCase())) return true;
  if (NO.includes(value.toLowerCase())) return false;
  notices.push(`${quote(name, value)}: not 1 or 0; ${otherwise}.`);
  return fallback;
}

function readSpeed(query, notices) {
  const value = query.get("speed");
  if (value === null) return 1;
  const speed = /^(\d+\.?\d*|\.\d+)$/.test(value) ? Number(value) : NaN;
  if (speed >= SPEEDS.least && speed <= SPEEDS.most) return speed;
  notices.push(`${quote("speed", value)}: not a speed from ${SPEEDS.least} to ${SPEEDS.most}; playing at 1×.`);
  return 1;
}

// HH:MM:SS or HH:MM:SS.cc as hundredths since midnight, as vemu-capture --time-of-day reads it;
// -1 for the local clock's.
function readTimeOfDay(query, bench, notices) {
  const fallback = bench ? BENCH_TIME_OF_DAY : -1;
  const value = query.get("time-of-day");
  if (value === null) return fallback;
  const t = /^(\d\d):([0-5]\d):([0-5]\d)(?:\.(\d\d))?$/.exec(value);
  if (t && Number(t[1]) < 24) {
    return ((Number(t[1]) * 60 + Number(t[2])) * 60 + Number(t[3])) * 100 + Number(t[4] ?? 0);
  }
  const instead = bench ? "seeding with 12:00:00.00" : "seeding with the local clock's";
  notices.push(`${quote("time-of-day", value)}: not a time of day HH:MM:SS.cc; ${instead}.`);
  return fallback;
}

function readLook(query, notices) {
  const value = query.get("look");
  if (value === null) return LOOKS[0];
  if (LOOKS.includes(value)) return value;
  notices.push(`${quote("look", value)}: not a look (${LOOKS.join(" or ")}); playing in ${LOOKS[0]}.`);
  return LOOKS[0];
}

// The start moment as the address gives it, #t= before ?t=, for the player to read (seconds,
// m:ss.fff or a scene's name); how it was given, for its notices.
function readMoment(query, hash) {
  const inHash = new URLSearchParams(hash.replace(/^#/, "")).get("t");
  if (inHash) return { text: inHash, prefix: "#" };
  const inQuery = query.get("t");
  return inQuery ? { text: inQuery, prefix: "?" } : { text: null, prefix: "?" };
}

export function readSettings(location) {
  const query = new URLSearchParams(location.search);
  const notices = [];
  const bench = readSwitch(query, "bench", false, "no benchmark log", notices);
  const moment = readMoment(query, location.hash ?? "");
  const values = {
    bench,
    moment: moment.text,
    momentPrefix: moment.prefix,
    speed: readSpeed(query, notices),
    loop: readSwitch(query, "loop", false, "playing once", notices),
    autoplay: readSwitch(query, "autoplay", true, "playing at once", notices),
    timeOfDay: readTimeOfDay(query, bench, notices),
    look: readLook(query, notices),
  };
  for (const name of new Set(query.keys())) {
    if (!KNOWN.includes(name) && !PASSED_ON.some((pattern) => pattern.test(name))) {
      notices.push(`${quote(name, query.get(name))}: not a setting of this page; left out.`);
    }
  }
  return { values, notices };
}

// m:ss.s
function clock(seconds) {
  const tenths = Math.round(seconds * 10);
  const minutes = Math.floor(tenths / 600);
  return `${minutes}:${String(((tenths % 600) / 10).toFixed(1)).padStart(4, "0")}`;
}

// The start moment's notices, from what the player made of it: { unknown } when it names no
// moment, { pastEnd, endSeconds } when it lies past the run's end.
export function momentNotices(values, { unknown = false, pastEnd = false, endSeconds = 0 } = {}) {
  if (!values.moment) return [];
  const given = quote("t", values.moment, values.momentPrefix);
  if (unknown) return [`${given}: no such moment; playing from the start.`];
  if (pastEnd) return [`${given}: past the end of the intro (${clock(endSeconds)}); showing its end.`];
  return [];
}

export function noticeText(notices) {
  if (notices.length <= NOTICES_SHOWN) return notices.join(" ");
  const more = notices.length - NOTICES_SHOWN;
  return `${notices.slice(0, NOTICES_SHOWN).join(" ")} (${more} more setting${more > 1 ? "s" : ""} not used.)`;
}
