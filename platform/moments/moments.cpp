/*
 * Turns what a user types into period times in nanoseconds and back, and moves a position through
 * the run. The free functions parse, format and find refreshes; Moments adds the run's own scene
 * table, which scenes() fills on first use and its other methods read through it. Filling it means
 * playing the intro, so named and within answer what they can without it.
 */
#include "platform/moments/moments.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/period/period_time.h"

namespace vemu {

namespace {

constexpr std::int64_t second = 1'000'000'000;
constexpr std::int64_t millisecond = 1'000'000;

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lowerCase(c);
  return lower;
}

bool sameRegardlessOfCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lowerCase(a) == lowerCase(b);
}

// Non-negative decimal seconds, as in "46.5", "02.250", ".5" or "5.", in nanoseconds: digits
// with at most one point and a digit on at least one side of it, up to nine after it, counted
// exactly.
std::optional<std::int64_t> parseSeconds(std::string_view text) {
  // Without a point, find gives npos and min turns that into the text's length: all of the text is
  // then whole and fraction is empty.
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point < text.size() ? text.substr(point + 1) : "";
  // At most six whole digits and nine after the point keep the result below 10^15, far inside 64
  // bits.
  if ((whole.empty() && fraction.empty()) || whole.size() > 6 || fraction.size() > 9 ||
      !allDigits(whole) || !allDigits(fraction)) {
    return std::nullopt;
  }
  std::int64_t nanoseconds = 0;
  for (const char c : whole) nanoseconds = nanoseconds * 10 + (c - '0');
  nanoseconds *= second;
  std::int64_t place = second;
  // place shrinks to a tenth before each digit is counted: ".25" adds 2 * 100'000'000 and then 5 *
  // 10'000'000, which is 250 ms.
  for (const char c : fraction) nanoseconds += (c - '0') * (place /= 10);
  return nanoseconds;
}

// Whole minutes, then seconds below 60: "1:02.250", "0:5".
std::optional<std::int64_t> parseMinutesAndSeconds(std::string_view text, std::size_t colon) {
  const std::string_view minutes = text.substr(0, colon);
  const auto seconds = parseSeconds(text.substr(colon + 1));
  // A second colon ends up in the seconds, where parseSeconds refuses it. Four digits of minutes
  // are below 10^15 ns too.
  if (minutes.empty() || minutes.size() > 4 || !allDigits(minutes) || !seconds ||
      *seconds >= 60 * second) {
    return std::nullopt;
  }
  return std::stoll(std::string(minutes)) * 60 * second + *seconds;
}

// The edits (insertions, deletions, substitutions) that make `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the usual table is enough: row[j] is the distance from the first i characters of
  // `a` to the first j of `b`. diagonal keeps the previous row's value at j - 1, which the loop
  // has already overwritten.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row.back();
}

bool hasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return lowerCase(c) >= 'a' && lowerCase(c) <= 'z'; });
}

std::int64_t wholeMilliseconds(std::int64_t t) {
  return t / millisecond * millisecond;
}

}  // namespace

std::optional<std::int64_t> parseMoment(std::string_view text,
                                        const std::vector<SceneSpan>& scenes) {
  // Names are tried before numbers; with an empty table only the numeric forms can match.
  for (const SceneSpan& scene : scenes) {
    if (sameRegardlessOfCase(scene.name, text)) return scene.start;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return parseSeconds(text);
  return parseMinutesAndSeconds(text, colon);
}

std::optional<std::string_view> sceneNamed(std::string_view text) {
  for (const std::string_view name : sceneNames()) {
    if (sameRegardlessOfCase(name, text)) return name;
  }
  return std::nullopt;
}

std::vector<std::string_view> namesNearest(std::string_view text) {
  const std::string typed = lowerCase(text);
  struct Near {
    bool holds;
    std::size_t distance;
    std::string_view name;
  };
  std::vector<Near> near;
  for (const std::string_view name : sceneNames()) {
    const std::string lower = lowerCase(name);
    // An empty text would be found in every name, so it counts as held by none.
    near.push_back({!typed.empty() && lower.find(typed) != std::string::npos,
                    editDistance(typed, lower), name});
  }
  // The sort must be stable, as it is what keeps the run's order among equally near names.
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    return a.holds != b.holds ? a.holds : a.distance < b.distance;
  });
  std::vector<std::string_view> names;
  for (const Near& n : near) names.push_back(n.name);
  return names;
}

std::string noMomentSays(std::string_view option, std::string_view text) {
  std::string says =
      std::string(option) + " needs " + momentNeeds + ", not '" + std::string(text) + "'";
  // Text without a letter is taken for a mistyped number, so the scenes are not listed.
  if (!hasLetter(text)) return says;
  const char* between = "; the scenes, nearest first: ";
  for (const std::string_view name : namesNearest(text)) {
    says += between;
    says += name;
    between = ", ";
  }
  return says;
}

std::string formatMoment(std::int64_t periodTime) {
  // Times before the start print as 0:00.000. 62'250'900'000 ns is 62'250 ms, which prints as
  // "1:02.250".
  const std::int64_t milliseconds = std::max<std::int64_t>(0, periodTime) / millisecond;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld",
                static_cast<long long>(milliseconds / 60'000),
                static_cast<long long>(milliseconds / 1000 % 60),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

std::int64_t refreshAtOrAfter(std::int64_t t) {
  return periodTimeOfRefresh(firstRefreshFrom(std::max<std::int64_t>(0, t)));
}

std::int64_t refreshesFrom(std::int64_t t, std::int64_t n) {
  const std::int64_t after = firstRefreshFrom(std::max<std::int64_t>(0, t));
  // If no refresh falls exactly on `t`, the frame showing is the one before the refresh found. For
  // `t` between refreshes 4 and 5, after is 5 and shown is 4, so n = 1 gives 5 and n = -1 gives 3.
  const std::int64_t shown = periodTimeOfRefresh(after) == t || after == 0 ? after : after - 1;
  return periodTimeOfRefresh(std::max<std::int64_t>(0, shown + n));
}

const std::vector<SceneSpan>& Moments::scenes() {
  // The table is filled through the shared pointer, so copies of this object see it too and do not
  // play the run again.
  if (scenes_->empty()) *scenes_ = sceneTable(timeOfDay_);
  return *scenes_;
}

std::int64_t Moments::end() {
  const SceneSpan& last = scenes().back();
  return last.start + last.length;
}

std::string Moments::pastTheEndSays(std::string_view option, std::string_view text) {
  return std::string(option) + " " + std::string(text) + " is past the end: the intro lasts " +
         formatMoment(end()) + " at this time of day";
}

std::vector<SceneSpan> Moments::listed() {
  std::vector<SceneSpan> listed;
  for (const SceneSpan& scene : scenes()) {
    // A scene's length is known only once the next start is, so each goes in with 0 and is
    // corrected one step later, the last one after the loop.
    const std::int64_t start = wholeMilliseconds(within(scene.start));
    if (!listed.empty()) listed.back().length = start - listed.back().start;
    listed.push_back({scene.name, start, 0});
  }
  listed.back().length = wholeMilliseconds(end()) - listed.back().start;
  return listed;
}

std::optional<std::int64_t> Moments::named(std::string_view text) {
  // The empty table limits this to numbers, and the check of the name below needs no run either.
  // Only text that is known to name a scene reaches scenes().
  if (const auto moment = parseMoment(text, {})) return moment;
  if (!sceneNamed(text)) return std::nullopt;
  return parseMoment(text, scenes());
}

std::int64_t Moments::within(std::int64_t t) {
  if (t <= 0) return 0;  // without playing the run for its scenes
  // The end itself is outside the run: end() - 1 with n = 0 gives the last refresh before it, and
  // later times are held to that.
  return std::min(refreshAtOrAfter(t), refreshesFrom(end() - 1, 0));
}

std::optional<std::int64_t> Moments::sceneStart(std::int64_t position, bool next) {
  std::optional<std::int64_t> to;
  for (const SceneSpan& scene : scenes()) {
    const std::int64_t start = refreshAtOrAfter(scene.start);
    if (next && start > position) return start;
    // Going back, the last start more than a second behind wins. With scenes starting at 10 s and
    // 20 s, position 20.5 s goes to 10 s and 21.5 s goes to 20 s. When none is that far behind,
    // the result is 0.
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
