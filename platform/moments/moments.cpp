/*
 * Turns what a user types or presses into nanoseconds of period time, and such times back into
 * text. Free functions parse, format and snap times to the display's refreshes; the class adds the
 * bounds and scene starts of one run. Its scene table is filled on first need and then kept, so
 * calls that can answer without it try that first.
 */
#include "platform/moments/moments.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/period/period_time.h"

namespace vemu {

namespace {

constexpr std::int64_t second = 1'000'000'000;

// Non-negative decimal seconds, as in "46.5" or "02.250", in nanoseconds: digits, then perhaps a
// point and up to nine more, counted exactly.
std::optional<std::int64_t> parseSeconds(std::string_view text) {
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point < text.size() ? text.substr(point + 1) : "";
  const auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Six whole digits keep the result far inside 64 bits, even after parseMoment multiplies minutes
  // by 60; the ninth fraction digit counts single nanoseconds.
  if (whole.empty() || whole.size() > 6 || fraction.size() > 9 || !digits(whole) ||
      !digits(fraction) || (point < text.size() && fraction.empty())) {
    return std::nullopt;
  }
  std::int64_t nanoseconds = 0;
  for (const char c : whole) nanoseconds = nanoseconds * 10 + (c - '0');
  nanoseconds *= second;
  std::int64_t place = second;
  for (const char c : fraction) nanoseconds += (c - '0') * (place /= 10);
  return nanoseconds;
}

}  // namespace

std::optional<std::int64_t> parseMoment(std::string_view text,
                                        const std::vector<SceneSpan>& scenes) {
  for (const SceneSpan& scene : scenes) {
    if (scene.name == text) return scene.start;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return parseSeconds(text);
  // The minutes come back scaled as if they were seconds, so multiplying by 60 completes them:
  // "1:02.250" gives 60 s + 2.25 s. A fractional minute, or 60 seconds and more, is refused.
  const auto minutes = parseSeconds(text.substr(0, colon));
  const auto seconds = parseSeconds(text.substr(colon + 1));
  if (!minutes || !seconds || *minutes % second != 0 || *seconds >= 60 * second) {
    return std::nullopt;
  }
  return *minutes * 60 + *seconds;
}

std::string formatMoment(std::int64_t periodTime) {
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
  // Between two refreshes the earlier one's frame is showing: t = 20,000,000 gives after = 2
  // (33,333,333), so shown = 1 (16,666,666).
  const std::int64_t shown = refreshTime(after) == t || after == 0 ? after : after - 1;
  return refreshTime(std::max<std::int64_t>(0, shown + n));
}

double nextSpeed(double speed, bool faster) {
  static constexpr std::array speeds{0.25, 0.5, 1.0, 2.0, 4.0};
  double next = speed;
  for (const double s : speeds) {
    if (faster && s > speed) return s;
    // The speeds ascend, so the last smaller one seen is the nearest: down from 1.0, first 0.25,
    // then 0.5.
    if (!faster && s < speed) next = s;
  }
  return next;
}

const std::vector<SceneSpan>& Moments::scenes() {
  if (scenes_.empty()) scenes_ = sceneTable(timeOfDay_);
  return scenes_;
}

std::optional<std::int64_t> Moments::named(std::string_view text) {
  if (const auto moment = parseMoment(text, {})) return moment;
  const std::vector<std::string>& names = sceneNames();
  // An unknown name stops here, before this run is played for its scenes.
  if (std::find(names.begin(), names.end(), text) == names.end()) return std::nullopt;
  return parseMoment(text, scenes());
}

std::int64_t Moments::within(std::int64_t t) {
  if (t <= 0) return 0;  // without playing the run for its scenes
  const SceneSpan& last = scenes().back();
  // The last scene's end is exclusive: one nanosecond less leaves out a refresh that falls exactly
  // on it.
  return std::min(refreshAtOrAfter(t), refreshesFrom(last.start + last.length - 1, 0));
}

std::optional<std::int64_t> Moments::sceneStart(std::int64_t position, bool next) {
  std::optional<std::int64_t> to;
  for (const SceneSpan& scene : scenes()) {
    const std::int64_t start = refreshAtOrAfter(scene.start);
    if (next && start > position) return start;
    // Later scenes overwrite earlier ones. With starts at 0 and 10 s, 10.5 s goes back to 0, but
    // 12 s to 10 s.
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
