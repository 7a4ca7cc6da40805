// Reads the cues of a WebVTT file: { start, end, text } in seconds, in the file's order, each
// cue's lines joined by a space. Cue settings, NOTE, STYLE and REGION blocks are left out; a
// file that is not WebVTT, or a cue time that is no time, throws.
const TIME = /^(?:(\d+):)?([0-5]\d):([0-5]\d)\.(\d{3})$/;

function seconds(text) {
  const t = TIME.exec(text);
  if (!t) throw new Error(`not a WebVTT time: ${text}`);
  return (Number(t[1] ?? 0) * 60 + Number(t[2])) * 60 + Number(t[3]) + Number(t[4]) / 1000;
}

export function parseWebVtt(text) {
  const blocks = text.replace(/^\uFEFF/, "").split(/\r?\n(?:[ \t]*\r?\n)+/);
  if (!/^WEBVTT(?:[ \t]|$)/.test(blocks[0])) throw new Error("not a WebVTT file");
  const cues = [];
  for (const block of blocks.slice(1)) {
    const lines = block.split(/\r?\n/);
    const timing = lines.findIndex((line) => line.includes("-->"));
    if (timing < 0 || /^(NOTE|STYLE|REGION)\b/.test(lines[0])) continue;
    const [start, end] = lines[timing].split("-->").map((part) => part.trim().split(/[ \t]/)[0]);
    const words = lines.slice(timing + 1).join(" ").trim();
    if (words) cues.push({ start: seconds(start), end: seconds(end), text: words });
  }
  return cues;
}
