/*
 * Carries out the player's commands on the intro's transport and keeps what a front end shows of
 * them. Seeks and steps end in landTo, which clamps the moment before the transport gets it.
 * Effects on the intro do nothing while none is set, but loop and look change without one. Effects
 * report through tell, whose one message replaces the last and starts its time afresh.
 */
#include "platform/player/playback.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/player/commands.h"

namespace vemu {

// Speeds between the steps work too: from 1.5, faster gives 2 and slower gives 1. Going slower,
// each smaller step overwrites `next`, so the largest of them wins; at 4, faster finds nothing and
// returns 4.
double nextSpeed(double speed, bool faster) {
  static constexpr std::array speeds{0.25, 0.5, 1.0, 2.0, 4.0};
  double next = speed;
  for (const double s : speeds) {
    if (faster && s > speed) return s;
    if (!faster && s < speed) next = s;
  }
  return next;
}

std::string speedName(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%gx", speed);
  return text;
}

// Members are initialized in the order they are declared, so timeOfDay_ is read from `moments`
// before moments_ moves it away.
Playback::Playback(Moments moments, Clock clock)
    : timeOfDay_(moments.timeOfDay()), clock_(std::move(clock)), moments_(std::move(moments)) {}

std::int64_t Playback::steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Does not go through pressed, so a command asked for by name acts even while the help shows.
bool Playback::perform(std::string_view name) {
  const Command* command = commandNamed(name);
  if (!command) return false;
  command->act(*this);
  return true;
}

void Playback::pressed(const Command* command) {
  const bool screenshot =
      command && (command->name == "screenshot" || command->name == "shown-screenshot");
  if (help_ && !screenshot) {
    help_ = false;
    return;
  }
  if (command) command->act(*this);
}

void Playback::togglePause() {
  if (!intro_) return;
  intro_->setPaused(!intro_->paused());
  tell(intro_->paused() ? "paused" : "playing");
}

void Playback::step(std::int64_t refreshes) {
  if (!intro_ || !intro_->paused()) return;
  // Tells the moment landed on, which at either end of the run may not be the one asked for.
  const std::int64_t to = landTo(moments_.byRefreshes(intro_->position(), refreshes));
  tell(formatMoment(to));
}

void Playback::seekBy(std::int64_t refreshes) {
  if (intro_) seekTo(moments_.byRefreshes(intro_->position(), refreshes));
}

void Playback::seekScene(bool next) {
  if (!intro_) return;
  if (const auto to = moments_.sceneStart(intro_->position(), next)) seekTo(*to);
}

void Playback::seekTo(std::int64_t periodTime) {
  if (!intro_) return;
  tell(moments_.describe(landTo(periodTime)));
}

void Playback::seekEnd() {
  seekTo(duration());
}

// Needs an intro: step and seekTo check for one before they call it.
std::int64_t Playback::landTo(std::int64_t periodTime) {
  const std::int64_t to = within(periodTime);
  intro_->seek(to);
  return to;
}

void Playback::changeSpeed(bool faster) {
  if (!intro_) return;
  const double speed = nextSpeed(intro_->speed(), faster);
  intro_->setSpeed(speed);
  tell("speed " + speedName(speed));
}

void Playback::toggleLoop() {
  loop_ = !loop_;
  tell(loop_ ? "loop on" : "loop off");
}

void Playback::toggleLook() {
  look_ = nextLook(look_);
  tell("look: " + std::string(lookName(look_)));
}

void Playback::tell(std::string message) {
  message_ = std::move(message);
  // Told at 5 s, a message shows until just before 7 s; message_ keeps its text after that.
  messageUntil_ = clock_() + messageShows;
}

std::string Playback::message() const {
  return clock_() < messageUntil_ ? message_ : std::string();
}

std::string Playback::mark() const {
  std::string mark;
  const double speed = intro_ ? intro_->speed() : 1;
  if (speed != 1) mark = speedName(speed);
  if (loop_) mark += mark.empty() ? "loop" : " loop";
  return mark;
}

std::int64_t Playback::duration() {
  const auto& scenes = moments_.scenes();
  return scenes.empty() ? 0 : scenes.back().start + scenes.back().length;
}

std::string Playback::sceneAt(std::int64_t periodTime) {
  std::string name;
  for (const SceneSpan& scene : moments_.scenes()) {
    // Relies on scenes ordered by start: the last one begun by `periodTime` gives the name, even
    // past its end.
    if (scene.start > periodTime) break;
    name = scene.name;
  }
  return name;
}

PlaybackState Playback::state() {
  PlaybackState state;
  state.position = intro_ ? intro_->position() : 0;
  state.paused = intro_ && intro_->paused();
  state.speed = intro_ ? intro_->speed() : 1;
  state.loop = loop_;
  state.look = look_;
  // Uses the position copied above, so the two agree even if the intro plays on meanwhile.
  state.scene = sceneAt(state.position);
  state.message = message();
  state.duration = duration();
  state.ended = !intro_ || intro_->ended();
  state.help = help_;
  return state;
}

}  // namespace vemu
