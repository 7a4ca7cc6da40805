// The keys in the player's neutral vocabulary ("Space", "Left", "Shift+Left", "P", "?", "F1"),
// and the table of commands the page offers until the module tells it its own.

// The name of a key press in that vocabulary, or "" for a key no command can have.
export function keyName(event) {
  const named = {
    " ": "Space", ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down",
    PageUp: "PageUp", PageDown: "PageDown", Home: "Home", End: "End", Enter: "Enter",
    Escape: "Esc", F1: "F1", F11: "F11", F12: "F12",
  };
  let key = named[event.key];
  if (!key && event.key.length === 1) key = event.key.toUpperCase();
  if (!key) return "";
  // A printable key that Shift makes ("?") is itself; Shift with a named key is a prefix.
  if (event.altKey) key = `Alt+${key}`;
  else if (event.shiftKey && (named[event.key] || /^[A-Z]$/.test(key)) && key !== "Space") key = `Shift+${key}`;
  return key;
}

export const KEYS = [
  { name: "pause", keys: ["Space", "P"], help: "pause and resume" },
  { name: "step-on", keys: ["."], help: "a refresh on, while paused" },
  { name: "step-back", keys: [","], help: "a refresh back, while paused" },
  { name: "second-back", keys: ["Left"], help: "a second back" },
  { name: "second-on", keys: ["Right"], help: "a second on" },
  { name: "ten-seconds-back", keys: ["Shift+Left"], help: "ten seconds back" },
  { name: "ten-seconds-on", keys: ["Shift+Right"], help: "ten seconds on" },
  { name: "previous-scene", keys: ["PageUp"], help: "the previous scene" },
  { name: "next-scene", keys: ["PageDown"], help: "the next scene" },
  { name: "start", keys: ["Home"], help: "the start" },
  { name: "end", keys: ["End"], help: "the last refresh" },
  { name: "slower", keys: ["["], help: "slower" },
  { name: "faster", keys: ["]"], help: "faster" },
  { name: "loop", keys: ["L"], help: "loop on and off" },
  { name: "look", keys: ["C"], help: "the crt look or sharp pixels" },
  { name: "fullscreen", keys: ["F", "F11", "Alt+Enter"], help: "fullscreen on and off" },
  { name: "screenshot", keys: ["F12"], help: "save the picture as a PNG" },
  { name: "shown-screenshot", keys: ["Shift+F12"], help: "save the picture as shown" },
  { name: "help", keys: ["?", "H", "F1"], help: "these keys" },
  { name: "quit", keys: ["Esc", "Q"], help: "quit", page: false },
];
