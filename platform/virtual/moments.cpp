/*
 * Converts between typed moments and nanoseconds of period time, and steps through that time by
 * refreshes, scenes and speeds. refreshAtOrAfter() and refreshesFrom() put a time on a refresh,
 * and Moments builds its limits and scene jumps on them. Its scene table is made at the first use
 * and then shared by its methods.
 */
#include "platform/virtual/moments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/period/period_time.h"

namespace vemu {

namespace {

constexpr std::int64_t second = 1'000'000'000;

// Non-negative decimal seconds, as in "46.5" or "02.250".
std::optional<double> parseSeconds(std::string_view text) {
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  double seconds = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  // from_chars stops at the first character that does not fit, so "4x" is caught by end. It also
  // reads "inf" and "nan", hence the test for finite.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

// Scene names are tried first and win over numbers. "1:02.5" gives 62'500'000'000, and "90" equals
// "1:30". Minutes may pass 59, but seconds after a colon must stay below 60; anything over 24
// hours is refused.
std::optional<std::int64_t> parseMoment(std::string_view text,
                                        const std::vector<SceneSpan>& scenes) {
  for (const SceneSpan& scene : scenes) {
    if (scene.name == text) return scene.start;
  }
  double seconds = 0;
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    int minutes = 0;
    const std::string_view m = text.substr(0, colon);
    const auto [end, error] = std::from_chars(m.data(), m.data() + m.size(), minutes);
    const auto rest = parseSeconds(text.substr(colon + 1));
    if (m.empty() || error != std::errc() || end != m.data() + m.size() || minutes < 0 || !rest ||
        *rest >= 60) {
      return std::nullopt;
    }
    seconds = minutes * 60.0 + *rest;
  } else if (const auto plain = parseSeconds(text)) {
    seconds = *plain;
  } else {
    return std::nullopt;
  }
  if (seconds > 24 * 3600) return std::nullopt;
  return std::llround(seconds * double(second));
}

std::string formatMoment(std::int64_t periodTime) {
  // Cut, not rounded, with negative times shown as zero.
  const std::int64_t milliseconds = std::max<std::int64_t>(0, periodTime) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld",
                static_cast<long long>(milliseconds / 60'000),
                static_cast<long long>(milliseconds / 1000 % 60),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

std::int64_t refreshAtOrAfter(std::int64_t t) {
  return refreshTime(firstRefreshFrom(std::max<std::int64_t>(0, t)));
}

std::int64_t refreshesFrom(std::int64_t t, std::int64_t n) {
  const std::int64_t after = firstRefreshFrom(std::max<std::int64_t>(0, t));
  // The refresh showing at t: the one exactly at t, else the one before, unless there is none.
  // With n = 0 this rounds down to a refresh.
  const std::int64_t shown = refreshTime(after) == t || after == 0 ? after : after - 1;
  return refreshTime(std::max<std::int64_t>(0, shown + n));
}

double nextSpeed(double speed, bool faster) {
  static constexpr std::array speeds{0.25, 0.5, 1.0, 2.0, 4.0};
  double next = speed;
  for (const double s : speeds) {
    if (faster && s > speed) return s;
    // Keeps the last smaller step, so 1.0 slows to 0.5; at either end the speed stays as it is.
    if (!faster && s < speed) next = s;
  }
  return next;
}

const std::vector<SceneSpan>& Moments::scenes() {
  if (scenes_.empty()) scenes_ = sceneTable(timeOfDay_);
  return scenes_;
}

std::int64_t Moments::within(std::int64_t t) {
  const SceneSpan& last = scenes().back();
  // The last scene's end is exclusive, so the limit is the refresh showing at its final
  // nanosecond.
  return std::min(refreshAtOrAfter(t), refreshesFrom(last.start + last.length - 1, 0));
}

std::optional<std::int64_t> Moments::sceneStart(std::int64_t position, bool next) {
  std::optional<std::int64_t> to;
  for (const SceneSpan& scene : scenes()) {
    const std::int64_t start = refreshAtOrAfter(scene.start);
    if (next && start > position) return start;
    // A scene begun within the last second is skipped: with starts at 4 s and 10 s, going back
    // from 10.5 s gives 4 s, from 11.5 s gives 10 s.
    if (!next && start < position - second) to = start;
  }
  if (!next && !to) to = 0;
  return to;
}

std::string Moments::describe(std::int64_t t) {
  const SceneSpan* scene = sceneAt(scenes(), t);
  return formatMoment(t) + (scene ? "  " + scene->name : "");
}

}  // namespace vemu
