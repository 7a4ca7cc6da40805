// A key press in the player's neutral vocabulary, which its table of commands writes keys in:
// "Space", "Left", "Shift+Left", "P", "?", "F1", "Alt+Enter".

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
