/*
 * Cuts the scene table to the recorded part and writes the result as chapter lines for a video's
 * description. sceneChapters moves scene bounds to refreshes and into the part's time,
 * descriptionChapters merges what is too short, and descriptionText formats the lines. The
 * recorder does the merging when it is made and the writing in finish, so its chapters come from
 * the table and not from the run it observes.
 */
#include "platform/capture/chapters.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/output_error/output_error.h"
#include "platform/period/period_time.h"

namespace vemu::capture {

namespace {

constexpr std::int64_t second = 1'000'000'000;

std::int64_t atRefresh(std::int64_t t, int hz) {
  return periodTimeOfRefresh(firstRefreshFrom(t, hz), hz);
}

// A start as a description writes it: whole seconds, rounded down.
std::int64_t writtenSeconds(std::int64_t t) {
  return t / second;
}

}  // namespace

std::vector<video::Chapter> sceneChapters(const std::vector<SceneSpan>& scenes, std::int64_t from,
                                          std::int64_t to, int refreshHz) {
  std::vector<video::Chapter> chapters;
  if (scenes.empty()) return chapters;
  // The video's last frame lasts to the refresh after the run's end.
  const std::int64_t runEnd = atRefresh(scenes.back().start + scenes.back().length, refreshHz);
  const std::int64_t end = std::min(to, runEnd);
  for (const SceneSpan& scene : scenes) {
    const std::int64_t start = std::max(atRefresh(scene.start, refreshHz), from);
    const std::int64_t stop = std::min(atRefresh(scene.start + scene.length, refreshHz), end);
    // Drops a scene outside the part, and one so short that both its ends round up to the same
    // refresh.
    if (start >= stop) continue;
    chapters.push_back({scene.name, start - from, stop - from});
  }
  // Stretches the last chapter to the end of the part, or of the run if that comes first, should
  // its scene stop earlier.
  if (!chapters.empty()) chapters.back().end = end - from;
  return chapters;
}

std::vector<video::Chapter> sceneChapters(const CaptureOptions& o) {
  const int hz = o.host.refreshHz;
  // `never` is kept out of the refresh arithmetic; the run's end then wins the min in the overload
  // above.
  const std::int64_t to = o.to == PeriodTime::never ? o.to : atRefresh(o.to, hz);
  return sceneChapters(sceneTable(o.host.timeOfDay), atRefresh(o.from, hz), to, hz);
}

std::vector<video::Chapter> descriptionChapters(const std::vector<video::Chapter>& chapters) {
  std::vector<video::Chapter> merged;
  // Measured between written starts, not real times: 9.9 s to 19.5 s counts as 19 - 9 = 10 and is
  // long enough, though it lasts 9.6 s.
  const auto length = [](const video::Chapter& c) {
    return writtenSeconds(c.end) - writtenSeconds(c.start);
  };
  // Lengths of 4, 8, 12 and 5 s become 12, 12 and 5 here; the step after the loop joins the 5 to
  // the chapter before it, leaving 12 and 17.
  for (const video::Chapter& chapter : chapters) {
    if (!merged.empty() && length(merged.back()) < descriptionChapterSeconds) {
      merged.back().title += " / " + chapter.title;
      merged.back().end = chapter.end;
      continue;
    }
    merged.push_back(chapter);
  }
  if (merged.size() > 1 && length(merged.back()) < descriptionChapterSeconds) {
    merged[merged.size() - 2].title += " / " + merged.back().title;
    merged[merged.size() - 2].end = merged.back().end;
    merged.pop_back();
  }
  // A lone short chapter has no neighbour to join, and the empty list makes the recorder's finish
  // fail.
  if (merged.size() == 1 && length(merged.front()) < descriptionChapterSeconds) merged.clear();
  return merged;
}

std::string descriptionText(const std::vector<video::Chapter>& chapters) {
  std::string text;
  for (const video::Chapter& c : chapters) {
    // 62.7 s is written as 1:02; minutes run on past 59, so 3661 s is 61:01.
    const std::int64_t s = writtenSeconds(c.start);
    char start[32];
    std::snprintf(start, sizeof start, "%lld:%02lld ", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
    text += start + c.title + '\n';
  }
  return text;
}

ChaptersRecorder::ChaptersRecorder(const std::string& path, std::vector<video::Chapter> chapters)
    : staged_(StagedPath::Kind::file, path), chapters_(descriptionChapters(chapters)) {}

void ChaptersRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  if (chapters_.empty()) {
    failToWrite(staged_.finalPath(), "the part recorded is too short for a chapter of " +
                                         std::to_string(descriptionChapterSeconds) + " s");
  }
  std::ofstream out(staged_.path());
  out << descriptionText(chapters_);
  // Closing flushes the stream, so a write that fails only then is still seen by the test below.
  out.close();
  if (!out) failToWrite(staged_.finalPath());
  summary_ = staged_.finalPath() + ": " + std::to_string(chapters_.size()) + " chapters";
}

}  // namespace vemu::capture
