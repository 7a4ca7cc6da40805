// The page's WebVTT reader (web/webvtt.js), on a table of small files and on the intro's own
// words (web/words.vtt, vemu-capture's transcript).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { parseWebVtt } from "../../web/webvtt.js";

test("cues: times with and without hours, settings, ids, lines joined, other blocks left out", () => {
  const cases = [
    ["WEBVTT\n\n00:01.067 --> 00:06.017\nHELLO\n", [{ start: 1.067, end: 6.017, text: "HELLO" }]],
    ["WEBVTT - words\n\n1\n01:00:00.500 --> 01:00:01.000 align:start\nTWO\nLINES\n",
     [{ start: 3600.5, end: 3601, text: "TWO LINES" }]],
    ["\uFEFFWEBVTT\r\n\r\nNOTE a remark --> here\r\n\r\n00:00:02.000 --> 00:00:03.250\r\nCRLF\r\n",
     [{ start: 2, end: 3.25, text: "CRLF" }]],
    ["WEBVTT\n\n\n\n00:00.000 --> 00:01.000\nA\n\n00:01.000 --> 00:02.000\nB", [
      { start: 0, end: 1, text: "A" }, { start: 1, end: 2, text: "B" }]],
  ];
  for (const [file, cues] of cases) assert.deepEqual(parseWebVtt(file), cues, JSON.stringify(file));
});

test("what is not WebVTT is refused", () => {
  assert.throws(() => parseWebVtt("1\n00:00.000 --> 00:01.000\nA\n"), /not a WebVTT file/);
  assert.throws(() => parseWebVtt("WEBVTT\n\n0:1 --> 00:02.000\nA\n"), /not a WebVTT time: 0:1/);
});

test("the intro's words: every cue in order, within the 70 s, each with its text", () => {
  const file = readFileSync(new URL("../../web/words.vtt", import.meta.url), "utf8");
  const cues = parseWebVtt(file);
  assert.equal(cues.length, (file.match(/-->/g) ?? []).length);
  assert.deepEqual(cues[0], { start: 1.067, end: 6.017, text: "** EGUIBMENT USED: 286 10 MHZ - EGA **" });
  for (const [i, cue] of cues.entries()) {
    assert.ok(cue.start < cue.end && cue.end <= 70, `cue ${i + 1} lies within the intro`);
    if (i > 0) assert.ok(cues[i - 1].start <= cue.start, `cue ${i + 1} comes in order`);
  }
});
