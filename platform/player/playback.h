#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/look/look.h"
#include "platform/moments/moments.h"
#include "screen/host.h"

namespace vemu {

// The intro a playback controls, as a front end plays it: the window's runner on its thread,
// the page's module in its worker. Every moment handed to seek is within the run.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual void seek(std::int64_t periodTime) = 0;
  virtual std::int64_t position() const = 0;
  virtual void setPaused(bool paused) = 0;
  virtual bool paused() const = 0;
  virtual void setSpeed(double speed) = 0;
  virtual double speed() const = 0;
  // Whether the run has come to its end (a seek plays it again).
  virtual bool ended() const { return false; }
};

// What only a front end can do for a command; each does nothing where a front end lacks it.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void toggleFullscreen() {}
  // F12 the picture's exact pixels, Shift+F12 (`asShown`) what the front end shows.
  virtual void saveScreenshot(bool /*asShown*/) {}
  virtual void quit() {}
};

// What a front end shows of the playback.
struct PlaybackState {
  std::int64_t position = 0;  // period time, nanoseconds
  bool paused = false;
  double speed = 1;
  bool loop = false;
  Look look = Look::crt;
  std::string scene;
  std::string message;        // over the picture now; empty for none
  std::int64_t duration = 0;  // of the whole run
  bool ended = false;
  bool help = false;  // the keys shown over the picture
};

// The player that both front ends drive: one run's moments, for one time of day read once;
// the commands' effects on the intro, every seek within the run; the messages that tell of
// them, each for the same while; and the state a front end shows. No threads of its own: the
// front end calls it from one thread.
struct Command;

class Playback {
 public:
  // Nanoseconds on a clock that only goes on, for how long messages show.
  using Clock = std::function<std::int64_t()>;
  static constexpr std::int64_t messageShows = 2'000'000'000;

  explicit Playback(TimeOfDay timeOfDay, Clock clock = steadyNanoseconds)
      : Playback(Moments(timeOfDay), std::move(clock)) {}
  // With the run's moments, when the caller has them already (their scenes worked out once).
  explicit Playback(Moments moments, Clock clock = steadyNanoseconds);

  static std::int64_t steadyNanoseconds();

  TimeOfDay timeOfDay() const { return timeOfDay_; }
  Moments& moments() { return moments_; }

  // The intro to control, none while there is none (before it, after its end for good).
  void control(Transport* intro) { intro_ = intro; }
  void serve(FrontEnd* frontEnd) { frontEnd_ = frontEnd; }

  // Performs the command of this name; false for none such.
  bool perform(std::string_view name);
  // A key pressed, asking for `command` (none for a key that asks for nothing). While the help
  // shows, any key takes it away and does nothing else, but for the screenshots, which leave it
  // (it is never in them).
  void pressed(const Command* command);

  // The commands' effects.
  void togglePause();
  void step(std::int64_t refreshes);  // while paused only
  void seekBy(std::int64_t refreshes);
  void seekScene(bool next);
  void seekTo(std::int64_t periodTime);  // told over the picture
  void seekStart() { seekTo(0); }
  void seekEnd();
  void changeSpeed(bool faster);
  void toggleLoop();
  void toggleLook();
  void toggleHelp() { help_ = !help_; }
  FrontEnd* frontEnd() { return frontEnd_; }

  // A message over the picture for messageShows from now.
  void tell(std::string message);
  // What is over the picture now; empty for nothing.
  std::string message() const;
  // The help stays until any key (see pressed).
  bool helpShown() const { return help_; }
  void dismissHelp() { help_ = false; }
  // The mark in a corner while the play is not as usual: "4x", "loop", "0.5x loop"; empty
  // otherwise.
  std::string mark() const;

  bool loops() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  Look look() const { return look_; }
  void setLook(Look look) { look_ = look; }

  // The clamp every seek goes through: the refresh at or after `t`, within the run.
  std::int64_t within(std::int64_t t) { return moments_.within(t); }
  // How long the whole run lasts; its last refresh is within(duration()).
  std::int64_t duration();
  // The name of the scene playing at `periodTime`.
  std::string sceneAt(std::int64_t periodTime);
  PlaybackState state();

 private:
  std::int64_t landTo(std::int64_t periodTime);

  TimeOfDay timeOfDay_;
  Clock clock_;
  Moments moments_;
  Transport* intro_ = nullptr;
  FrontEnd* frontEnd_ = nullptr;
  bool loop_ = false;
  Look look_ = Look::crt;
  bool help_ = false;
  std::string message_;
  std::int64_t messageUntil_ = 0;
};

// The speeds the player goes through, slowest first, and the one after `speed`, or before it;
// `speed` itself at either end.
double nextSpeed(double speed, bool faster);
// "4x", "0.5x": a speed as the player names it.
std::string speedName(double speed);

}  // namespace vemu
