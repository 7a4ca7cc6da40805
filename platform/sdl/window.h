#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/look/canvas.h"
#include "platform/look/look.h"
#include "platform/picture/picture_feed.h"
#include "platform/player/commands.h"
#include "platform/sdl/message_layer.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/shown_picture.h"
#include "platform/sdl/window_surface.h"
#include "platform/sdl/x11_fullscreen.h"
#include "platform/sdl/x11_watch.h"
#include "screen/display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;
struct SDL_MouseButtonEvent;
struct SDL_MouseWheelEvent;

namespace vemu {

// What the user asks of the player in the window: a command of the player's table (by its keys,
// the mouse, or closing the window: quit), or a key that asks for none.
struct WindowInput {
  const Command* command = nullptr;  // none for a key that asks for nothing
  bool key = false;                  // whether a key asked it
};

// The window's name of a key as the table of commands writes it ("Shift+Left", "P", "?"), with
// any of Ctrl, Alt and Shift before it; empty for a key the table cannot name.
std::string keyName(int keycode, int modifiers);
// The command a key asks for: its full name's, or, shifted, the one of its shifted character
// or of the key without Shift (Shift+P pauses as P does); none for a key that asks for nothing.
const Command* keyCommand(int keycode, int modifiers);

// What the window shows, at its size: RGB bytes row by row.
struct ShownImage {
  Size size;
  std::vector<std::uint8_t> rgb;
};

// The window cannot be opened; what() tells why.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The window went away while the program ran, or its display failed; what() tells how.
class WindowLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The program's window and its presenter; it lives on the main thread. Each refresh shows the
// display, 4:3 and letterboxed, in its look, and then waits for the next refresh; the picture is
// drawn again only when it changes, and only where. Keys and the mouse come out of handleEvents
// as the player's commands: a click pauses and resumes, a double-click toggles fullscreen (and
// undoes its first click's pause), the wheel seeks a second. A key already down when the window
// gains the keyboard does nothing until it is released.
class SdlWindow {
 public:
  // Opens the window at its default size; throws WindowError when there is no display or the
  // window cannot be made.
  explicit SdlWindow(Look look = Look::crt);
  // Closes the window; one that another program destroyed is left to go with the process.
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Handles the pending window events; returns what the user asked of the player meanwhile,
  // in the order asked. The fullscreen toggles among them count as one at most (last), and as
  // none beside a quit. Throws WindowLost when the window is gone.
  std::vector<WindowInput> handleEvents();

  void setTitle(const std::string& title);
  // A message over the picture from the next refresh on, until another replaces it; empty for
  // none. It is drawn onto the window, never into the picture.
  void setMessage(const std::string& message) { message_.set(message); }
  // Alike: a mark in the upper right corner, and the help in the middle (lines parted by '\n').
  void setMark(const std::string& mark) { mark_.set(mark); }
  void setHelp(const std::string& help) { help_.set(help); }
  void setFullscreen(bool fullscreen);
  void toggleFullscreen();

  // Shows what `display` shows now, the graphics picture or the text screen with its cursor
  // as it blinks in the window, and waits for the next refresh. Throws WindowLost when the
  // window is gone.
  void present(const Display& display);
  // Shows again what the last present showed, with the message, and waits for the next
  // refresh: for when there is nothing new to take, as while the intro seeks.
  void presentShown();
  // The picture the last present showed.
  const Picture& picture() const { return feed_.picture(); }

  bool pacedByVsync() const { return pacer_.pacedByVsync(); }

  // The look asked for, which the window shows wherever it fits (crt falls back to sharp in a
  // small window).
  void setLook(Look look);
  Look look() const { return look_; }
  // The look the window shows at its size now.
  Look shownLook() const;
  // What the window shows of `picture` now: the black border and the picture in its look.
  ShownImage shownImage(const Picture& picture) const;

 private:
  using Clock = std::chrono::steady_clock;

  // SDL's video subsystem, initialised for as long as the window exists.
  struct Video {
    Video();
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    bool quits = true;  // false once the window is left to the process's end
  };
  struct Destroy {
    void operator()(SDL_Window* window) const;
    void operator()(SDL_Renderer* renderer) const;
    void operator()(SDL_Texture* texture) const;
  };
  template <typename T>
  using Owned = std::unique_ptr<T, Destroy>;

  void createWindow(Size size);
  void useWindowSurface();
  void useRenderer();
  void leaveToProcessEnd();
  void noteKey(const SDL_KeyboardEvent& key, std::vector<WindowInput>& inputs);
  void noteClick(const SDL_MouseButtonEvent& button, std::vector<WindowInput>& inputs);
  void noteWheel(const SDL_MouseWheelEvent& wheel, std::vector<WindowInput>& inputs);
  // The keys down now, as far as SDL knows, which do nothing until they are released.
  void holdKeysDown();
  Rect currentPicture() const;
  void throwIfLost() const;
  Size outputSize() const;
  void show();
  void showOnSurface(Rect place);
  void drawPicture(const Picture& shown, Rect picture);
  void clearBorder(Rect picture);
  void noteWindowEvent(const SDL_WindowEvent& event);
  Clock::duration refreshPeriod() const;

  X11Watch x11_;  // first: SDL's last requests come as it closes the display
  Video video_;
  Owned<SDL_Window> window_;
  Owned<SDL_Renderer> renderer_;  // none where the window's surface is drawn on instead
  std::optional<WindowSurface> surface_;
  Look look_;
  // The picture drawn in its look, and sent to the window's surface or to a texture of the
  // picture's size where it changed.
  LookCanvas lookCanvas_;
  Owned<SDL_Texture> lookTexture_;
  FramePacer pacer_{false};
  PictureFeed feed_;
  ShownPicture shown_;
  MessageLayer message_;
  MessageLayer mark_{Corner::upperRight};
  MessageLayer help_{Corner::middle};
  std::set<int> held_;  // scancodes down as the window appeared, where X cannot tell
  Clock::time_point opened_ = Clock::now();
  X11Fullscreen x11Fullscreen_;
};

}  // namespace vemu
