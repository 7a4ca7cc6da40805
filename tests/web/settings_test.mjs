// The page's settings (web/settings.js): what each address asks for, and the notice of every
// setting the page cannot use.
import assert from "node:assert/strict";
import { test } from "node:test";

import { momentNotices, noticeText, readSettings } from "../../web/settings.js";

const at = (address) => {
  const url = new URL(address, "https://example.org/vemu/");
  return { search: url.search, hash: url.hash };
};

const DEFAULTS = {
  bench: false, moment: null, momentPrefix: "?", speed: 1, loop: false, autoplay: true,
  timeOfDay: -1, look: "crt",
};

test("settings the page can use, and none to say", () => {
  const cases = [
    ["", {}],
    ["?speed=0.25", { speed: 0.25 }],
    ["?speed=4", { speed: 4 }],
    ["?speed=1.5&loop=1&autoplay=0", { speed: 1.5, loop: true, autoplay: false }],
    ["?loop=YES&autoplay=true", { loop: true }],
    ["?time-of-day=23:59:59.99", { timeOfDay: 8_639_999 }],
    ["?time-of-day=00:00:01", { timeOfDay: 100 }],
    ["?bench=1", { bench: true, timeOfDay: 4_320_000 }],
    ["?look=sharp", { look: "sharp" }],
    ["?t=46.5", { moment: "46.5" }],
    ["?t=1#t=greetings", { moment: "greetings", momentPrefix: "#" }],
    ["?utm_source=mail&fbclid=x", {}],
  ];
  for (const [address, changed] of cases) {
    const { values, notices } = readSettings(at(address));
    assert.deepEqual(values, { ...DEFAULTS, ...changed }, address);
    assert.deepEqual(notices, [], address);
  }
});

test("a setting the page cannot use says which it was and what plays instead", () => {
  const cases = [
    ["?speed=0", { speed: 1 }, "?speed=0: not a speed from 0.25 to 4; playing at 1×."],
    ["?speed=1e9", { speed: 1 }, "?speed=1e9: not a speed from 0.25 to 4; playing at 1×."],
    ["?speed=0x2", { speed: 1 }, "?speed=0x2: not a speed from 0.25 to 4; playing at 1×."],
    ["?speed=", { speed: 1 }, "?speed=: not a speed from 0.25 to 4; playing at 1×."],
    ["?time-of-day=25:99", {},
     "?time-of-day=25:99: not a time of day HH:MM:SS.cc; seeding with the local clock's."],
    ["?time-of-day=24:00:00&bench=1", { bench: true, timeOfDay: 4_320_000 },
     "?time-of-day=24:00:00: not a time of day HH:MM:SS.cc; seeding with 12:00:00.00."],
    ["?look=<script>", {}, "?look=<script>: not a look (crt or sharp); playing in crt."],
    ["?loop=maybe", {}, "?loop=maybe: not 1 or 0; playing once."],
    ["?autoplay=later", {}, "?autoplay=later: not 1 or 0; playing at once."],
    ["?sped=2", {}, "?sped=2: not a setting of this page; left out."],
  ];
  for (const [address, changed, notice] of cases) {
    const { values, notices } = readSettings(at(address));
    assert.deepEqual(values, { ...DEFAULTS, ...changed }, address);
    assert.deepEqual(notices, [notice], address);
  }
});

test("the start moment's notices, once the player has read it", () => {
  const cases = [
    ["?t=abc", { unknown: true }, ["?t=abc: no such moment; playing from the start."]],
    ["#t=99999", { pastEnd: true, endSeconds: 69.8 },
     ["#t=99999: past the end of the intro (1:09.8); showing its end."]],
    ["?t=99999", { pastEnd: true, endSeconds: 600 },
     ["?t=99999: past the end of the intro (10:00.0); showing its end."]],
    ["?t=46.5", { unknown: false, pastEnd: false }, []],
    ["", { unknown: true }, []],
  ];
  for (const [address, answer, notices] of cases) {
    assert.deepEqual(momentNotices(readSettings(at(address)).values, answer), notices, address);
  }
});

test("a notice is cut to a length that does not grow with the address", () => {
  const long = "x".repeat(300);
  const { values } = readSettings(at(`?t=${long}`));
  const [notice] = momentNotices(values, { unknown: true });
  assert.equal(notice, `?t=${"x".repeat(24)}…: no such moment; playing from the start.`);
  // Characters beyond the first plane count as one each, and are never cut in half.
  const [look] = readSettings(at(`?look=${"🎞".repeat(30)}`)).notices;
  assert.equal(look, `?look=${"🎞".repeat(24)}…: not a look (crt or sharp); playing in crt.`);
});

test("several notices make one message, of the first two and how many more", () => {
  const { notices } = readSettings(at("?speed=0&look=x&loop=2&sped=1"));
  assert.equal(notices.length, 4);
  assert.equal(noticeText(notices.slice(0, 1)), notices[0]);
  assert.equal(noticeText(notices.slice(0, 2)), `${notices[0]} ${notices[1]}`);
  assert.equal(noticeText(notices), `${notices[0]} ${notices[1]} (2 more settings not used.)`);
  assert.equal(noticeText(notices.slice(0, 3)), `${notices[0]} ${notices[1]} (1 more setting not used.)`);
  assert.equal(noticeText([]), "");
});
