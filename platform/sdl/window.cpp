#include "platform/sdl/window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/look/placement.h"

namespace vemu {

namespace {
constexpr const char* windowTitle = "VEMU";
constexpr Size minimumWindow{320, 240};
// 0x..RRGGBB, the format of a window's pixels on the usual displays: copying a texture to the
// window then converts nothing. The top byte is ignored, and the look draws it opaque.
constexpr std::uint32_t pictureFormat = SDL_PIXELFORMAT_RGB888;

#if defined(__unix__) && !defined(__APPLE__) && !defined(__EMSCRIPTEN__)
constexpr bool displayServerNamedByEnvironment = true;
#else
constexpr bool displayServerNamedByEnvironment = false;
#endif

std::string unreachableDisplay() {
  std::string reason = "cannot connect to the display";
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = std::getenv(variable)) {
      reason += std::string(" ") + variable + "=" + value;
    }
  }
  return reason;
}

// Where the environment names the display server, only its drivers may serve: left to itself,
// SDL falls back to drivers that draw nowhere when the server cannot be reached. Returns
// whether the choice was made here.
bool chooseDisplayDrivers() {
  if (!displayServerNamedByEnvironment || std::getenv("SDL_VIDEODRIVER")) return false;
  std::string drivers;
  if (std::getenv("DISPLAY")) drivers = "x11";
  if (std::getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  if (drivers.empty()) throw WindowError("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  return true;
}

[[noreturn]] void failWithSdlError() {
  throw WindowError(SDL_GetError());
}

// The first display's area less panels and docks, where the window opens.
Size usableScreen() {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) return Size{bounds.w, bounds.h};
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return minimumWindow;
  return Size{mode.w, mode.h};
}

SDL_Rect toSdl(Rect r) {
  return SDL_Rect{r.x, r.y, r.width, r.height};
}

// Whether SDL's first choice of renderer draws with OpenGL. Such a renderer wants a window
// made for OpenGL, and SDL makes the window again in its place if it is not.
bool rendersWithOpenGl() {
  if (const char* driver = std::getenv("SDL_RENDER_DRIVER")) {
    return SDL_strcasecmp(driver, "opengl") == 0;
  }
  SDL_RendererInfo info;
  return SDL_GetNumRenderDrivers() > 0 && SDL_GetRenderDriverInfo(0, &info) == 0 &&
         std::string_view(info.name) == "opengl";
}

SDL_Renderer* createRenderer(SDL_Window* window) {
  if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC)) return r;
  return SDL_CreateRenderer(window, -1, 0);
}

// OpenGL drawn by the processor (Mesa's llvmpipe and its kin, as on a virtual X server) costs
// many times what drawing the picture directly does.
bool openGlDrawsInSoftware() {
  if (!SDL_GL_GetCurrentContext()) return false;
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const GLubyte* name = getString ? getString(GL_RENDERER) : nullptr;
  if (!name) return false;
  const std::string_view renderer = reinterpret_cast<const char*>(name);
  for (const std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (renderer.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

int softwareRendererIndex() {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "software") {
      return i;
    }
  }
  return -1;
}

// Whether the renderer draws on the processor, where the window's own surface does the same
// work with less copying. A renderer named in SDL_RENDER_DRIVER other than "software" is kept.
bool drawsOnProcessor(SDL_Renderer* renderer) {
  if (const char* driver = std::getenv("SDL_RENDER_DRIVER")) {
    return SDL_strcasecmp(driver, "software") == 0;
  }
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return true;
  return std::string_view(info.name) == "software" || openGlDrawsInSoftware();
}

bool isCloseRequest(const SDL_Event& event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

// The table's name of a key without its modifiers; empty for none.
std::string baseKeyName(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE:
      return "Space";
    case SDLK_LEFT:
      return "Left";
    case SDLK_RIGHT:
      return "Right";
    case SDLK_UP:
      return "Up";
    case SDLK_DOWN:
      return "Down";
    case SDLK_HOME:
      return "Home";
    case SDLK_END:
      return "End";
    case SDLK_PAGEUP:
      return "PageUp";
    case SDLK_PAGEDOWN:
      return "PageDown";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Enter";
    case SDLK_ESCAPE:
      return "Esc";
    case SDLK_KP_PERIOD:
      return ".";
    case SDLK_QUESTION:
      return "?";
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(key - SDLK_F1 + 1);
  if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 'A'));
  if (key > ' ' && key < 0x7f) return std::string(1, static_cast<char>(key));
  return "";
}

// Shift, Ctrl and the like only change the key they go with.
bool isModifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
      return true;
    default:
      return false;
  }
}

// Shift with "/" is "?" on the keyboards whose "/" key carries it.
std::string shiftedName(const std::string& name) {
  return name == "/" ? "?" : "";
}

}  // namespace

const Command* keyCommand(int keycode, int modifiers) {
  const std::string name = keyName(keycode, modifiers);
  if (const Command* command = commandForKey(name)) return command;
  if (!(modifiers & KMOD_SHIFT) || (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) return nullptr;
  const std::string base = baseKeyName(keycode);
  if (const Command* command = commandForKey(shiftedName(base))) return command;
  return commandForKey(base);
}

SdlWindow::Video::Video() {
  // Ctrl+C and SIGTERM end the program with their own statuses; the program catches them
  // itself instead of SDL turning them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click on the picture pauses, the one that focuses the window too, as a page's video does;
  // otherwise X drops a click that comes within 10 ms of the focus, by when the events are read.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const bool driversChosen = chooseDisplayDrivers();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (driversChosen) throw WindowError(unreachableDisplay());
    failWithSdlError();
  }
}

SdlWindow::Video::~Video() {
  if (quits) SDL_Quit();
}

void SdlWindow::Destroy::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}
void SdlWindow::Destroy::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
}
void SdlWindow::Destroy::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

SdlWindow::SdlWindow(Look look) : look_(look) {
  createWindow(defaultWindowSize(usableScreen()));
  renderer_.reset(createRenderer(window_.get()));
  if (drawsOnProcessor(renderer_.get())) useWindowSurface();
  if (surface_) {
    pacer_ = FramePacer(false, refreshPeriod());
  } else {
    useRenderer();
  }
  x11_.watch(window_.get());
  x11Fullscreen_.use(window_.get());
  // Shown only now, with the renderer it keeps: it is the one window the program ever makes.
  SDL_ShowWindow(window_.get());
  if (const auto why = x11_.lost()) throw WindowError(*why);
  SDL_PumpEvents();
  holdKeysDown();
}

void SdlWindow::useRenderer() {
  if (!renderer_) failWithSdlError();
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) != 0) failWithSdlError();
  pacer_ = FramePacer((info.flags & SDL_RENDERER_PRESENTVSYNC) != 0, refreshPeriod());
}

SdlWindow::~SdlWindow() {
  if (x11_.windowGone()) leaveToProcessEnd();
}

// SDL closes a window by hiding it first: it asks the server whether the window is mapped and,
// if so, withdraws it and waits for the UnmapNotify. Of a window another client destroyed the
// question fails, SDL goes on with an answer it never got, and may wait for an event that can
// never come; under a window manager SDL even takes the window for shown again, from the
// deletion of the _NET_WM_STATE the manager had set on it. So nothing is asked of the server
// about it any more: the window, its renderer and SDL's connection go with the process, which
// ends right after.
void SdlWindow::leaveToProcessEnd() {
  (void)lookTexture_.release();
  (void)renderer_.release();
  surface_.reset();
  (void)window_.release();
  video_.quits = false;
}

void SdlWindow::createWindow(Size size) {
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (rendersWithOpenGl()) {
    window_.reset(SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.width, size.height, flags | SDL_WINDOW_OPENGL));
  }
  // Without OpenGL, SDL goes on to the renderers that need none.
  if (!window_) {
    window_.reset(SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.width, size.height, flags));
  }
  if (!window_) failWithSdlError();
  SDL_SetWindowMinimumSize(window_.get(), minimumWindow.width, minimumWindow.height);
}

// Straight into the window's shared-memory image, not through OpenGL once more; SDL's own
// software renderer where the window has no surface.
void SdlWindow::useWindowSurface() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_.reset();
  if (SDL_GetWindowSurface(window_.get())) {
    surface_.emplace(window_.get());
    return;
  }
  renderer_.reset(SDL_CreateRenderer(window_.get(), softwareRendererIndex(), 0));
}

std::string keyName(int keycode, int modifiers) {
  const std::string base = baseKeyName(keycode);
  if (base.empty()) return "";
  std::string name;
  if (modifiers & KMOD_CTRL) name += "Ctrl+";
  if (modifiers & KMOD_ALT) name += "Alt+";
  if (modifiers & KMOD_SHIFT) name += "Shift+";
  return name + base;
}

std::vector<WindowInput> SdlWindow::handleEvents() {
  SDL_Event event;
  std::vector<WindowInput> inputs;
  while (SDL_PollEvent(&event)) {
    x11_.note(event);
    if (isCloseRequest(event)) inputs.push_back({commandNamed("quit"), false});
    if (event.type == SDL_KEYDOWN) noteKey(event.key, inputs);
    if (event.type == SDL_KEYUP) held_.erase(event.key.keysym.scancode);
    if (event.type == SDL_MOUSEBUTTONDOWN) noteClick(event.button, inputs);
    if (event.type == SDL_MOUSEWHEEL) noteWheel(event.wheel, inputs);
    if (event.type == SDL_WINDOWEVENT) noteWindowEvent(event.window);
    if (event.type == SDL_RENDER_TARGETS_RESET) shown_.forget();
    // A lost device takes every texture with it.
    if (event.type == SDL_RENDER_DEVICE_RESET) {
      lookTexture_.reset();
      shown_.forget();
      message_.forget();
      mark_.forget();
      help_.forget();
    }
  }
  throwIfLost();
  // Toggles queued together are asked for as what they add up to, and not at all on the way out.
  const Command* fullscreen = commandNamed("fullscreen");
  const auto toggles =
      std::erase_if(inputs, [&](const WindowInput& input) { return input.command == fullscreen; });
  const bool quits = std::ranges::any_of(
      inputs, [](const WindowInput& input) { return input.command == commandNamed("quit"); });
  if (toggles % 2 == 1 && !quits) inputs.push_back({fullscreen, false});
  return inputs;
}

void SdlWindow::noteKey(const SDL_KeyboardEvent& key, std::vector<WindowInput>& inputs) {
  if (x11_.pressOfHeldKey() || held_.contains(key.keysym.scancode) || isModifier(key.keysym.sym)) {
    return;
  }
  const Command* command = keyCommand(key.keysym.sym, key.keysym.mod);
  // Held, only the keys that go on (the arrows) ask again.
  if (key.repeat && (!command || !command->repeats)) return;
  inputs.push_back({command, true});
}

void SdlWindow::noteClick(const SDL_MouseButtonEvent& button, std::vector<WindowInput>& inputs) {
  if (button.button != SDL_BUTTON_LEFT) return;
  // As in video players, a click pauses or resumes at once; the second click of a double-click
  // undoes that and toggles fullscreen.
  if (button.clicks == 1 || button.clicks == 2) inputs.push_back({commandNamed("pause"), false});
  if (button.clicks == 2) inputs.push_back({commandNamed("fullscreen"), false});
}

void SdlWindow::noteWheel(const SDL_MouseWheelEvent& wheel, std::vector<WindowInput>& inputs) {
  const int y = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (y == 0) return;
  const Command* command = commandNamed(y > 0 ? "second-on" : "second-back");
  for (int i = 0; i < std::abs(y); ++i) inputs.push_back({command, false});
}

void SdlWindow::holdKeysDown() {
  int count = 0;
  const Uint8* down = SDL_GetKeyboardState(&count);
  for (int scancode = 0; scancode < count; ++scancode) {
    if (down[scancode]) held_.insert(scancode);
  }
}

void SdlWindow::throwIfLost() const {
  if (const auto why = x11_.lost()) throw WindowLost(*why);
}

void SdlWindow::noteWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      shown_.forget();
      if (surface_) surface_->forget();
      break;
    default:
      break;
  }
}

FramePacer::Clock::duration SdlWindow::refreshPeriod() const {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_.get(), &mode) != 0 || mode.refresh_rate <= 0) {
    return FramePacer::sixtyHertz;
  }
  return std::chrono::nanoseconds(1'000'000'000 / mode.refresh_rate);
}

void SdlWindow::toggleFullscreen() {
  if (x11Fullscreen_.toggle()) return;
  setFullscreen(!(SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN));
}

void SdlWindow::setFullscreen(bool fullscreen) {
  if (x11Fullscreen_.set(fullscreen)) return;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::setTitle(const std::string& title) {
  SDL_SetWindowTitle(window_.get(), title.c_str());
}

Size SdlWindow::outputSize() const {
  Size output;
  if (surface_) {
    SDL_GetWindowSizeInPixels(window_.get(), &output.width, &output.height);
    return output;
  }
  SDL_GetRendererOutputSize(renderer_.get(), &output.width, &output.height);
  return output;
}

Rect SdlWindow::currentPicture() const {
  return lookPictureRect(look_, outputSize());
}

void SdlWindow::setLook(Look look) {
  look_ = look;
  shown_.forget();
}

Look SdlWindow::shownLook() const {
  const Rect place = currentPicture();
  return lookFor(look_, Size{place.width, place.height});
}

ShownImage SdlWindow::shownImage(const Picture& picture) const {
  ShownImage image{outputSize(), {}};
  const Rect place = lookPictureRect(look_, image.size);
  image.rgb.assign(
      static_cast<std::size_t>(image.size.width) * static_cast<std::size_t>(image.size.height) * 3,
      0);
  std::vector<std::uint8_t> inside(static_cast<std::size_t>(place.width) *
                                   static_cast<std::size_t>(place.height) * 3);
  renderLook(picture, look_, Size{place.width, place.height}, inside);
  const auto row = static_cast<std::size_t>(place.width) * 3;
  for (int y = 0; y < place.height; ++y) {
    const std::size_t to =
        (static_cast<std::size_t>(place.y + y) * static_cast<std::size_t>(image.size.width) +
         static_cast<std::size_t>(place.x)) *
        3;
    std::copy_n(inside.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                image.rgb.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return image;
}

void SdlWindow::present(const Display& display) {
  feed_.refresh(display, std::chrono::nanoseconds(Clock::now() - opened_).count());
  show();
}

void SdlWindow::presentShown() {
  show();
}

void SdlWindow::show() {
  const Rect place = currentPicture();
  const bool overlaysChanged = message_.changed() || mark_.changed() || help_.changed();
  if (!shown_.change(feed_, place) && !overlaysChanged) {
    std::this_thread::sleep_until(pacer_.frameSkipped(Clock::now()));
    return;
  }
  if (surface_) {
    showOnSurface(place);
  } else {
    drawPicture(feed_.picture(), place);
    message_.draw(renderer_.get(), place);
    mark_.draw(renderer_.get(), place);
    help_.draw(renderer_.get(), place);
    SDL_RenderPresent(renderer_.get());
  }
  throwIfLost();
  if (const auto deadline = pacer_.frameShown(Clock::now())) {
    std::this_thread::sleep_until(*deadline);
  }
}

void SdlWindow::showOnSurface(Rect place) {
  const Rect drawn = lookCanvas_.draw(feed_.picture(), look_, Size{place.width, place.height});
  MessageLayer* const overlays[] = {&message_, &mark_, &help_};
  if (!surface_->show(lookCanvas_, place, drawn, overlays)) lookCanvas_.forget();
}

// The look's texture keeps what it showed: only the changed part is drawn and sent again. The
// window's own buffer does not keep its contents from one present to the next, so the whole
// texture is copied to it each time.
void SdlWindow::drawPicture(const Picture& shown, Rect picture) {
  const Size size{picture.width, picture.height};
  if (!lookTexture_ || lookCanvas_.size() != size) {
    lookTexture_.reset(SDL_CreateTexture(renderer_.get(), pictureFormat,
                                         SDL_TEXTUREACCESS_STREAMING, size.width, size.height));
    if (!lookTexture_) return;
    SDL_SetTextureScaleMode(lookTexture_.get(), SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(lookTexture_.get(), SDL_BLENDMODE_NONE);
    lookCanvas_.forget();
  }
  const Rect drawn = lookCanvas_.draw(shown, look_, size);
  if (!drawn.empty()) {
    const auto pitch = static_cast<std::size_t>(size.width);
    const SDL_Rect area = toSdl(drawn);
    SDL_UpdateTexture(lookTexture_.get(), &area,
                      lookCanvas_.pixels() + static_cast<std::size_t>(drawn.y) * pitch +
                          static_cast<std::size_t>(drawn.x),
                      static_cast<int>(pitch * sizeof(std::uint32_t)));
  }
  clearBorder(picture);
  const SDL_Rect destination = toSdl(picture);
  SDL_RenderCopy(renderer_.get(), lookTexture_.get(), nullptr, &destination);
}

// Black around the picture; the picture covers the rest, and clearing it too would cost a
// whole window's worth of pixels once more.
void SdlWindow::clearBorder(Rect picture) {
  Size output;
  SDL_GetRendererOutputSize(renderer_.get(), &output.width, &output.height);
  const int right = picture.x + picture.width;
  const int bottom = picture.y + picture.height;
  const SDL_Rect border[] = {
      {0, 0, output.width, picture.y},
      {0, bottom, output.width, output.height - bottom},
      {0, picture.y, picture.x, picture.height},
      {right, picture.y, output.width - right, picture.height},
  };
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderFillRects(renderer_.get(), border, 4);
}

}  // namespace vemu
