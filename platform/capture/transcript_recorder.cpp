/*
 * Turns the cues gathered by CueFinder into a WebVTT file when the run ends. The base class has to
 * finish first, since the emptiness test, the file and the summary all read its cues. The text
 * goes to the staged temporary path, while errors and the summary name the path the user gave.
 */
#include "platform/capture/transcript_recorder.h"

#include <cstdio>
#include <fstream>

#include "platform/output_error/output_error.h"
#include "platform/video/subtitles.h"

namespace vemu::capture {

TranscriptRecorder::TranscriptRecorder(const std::string& path)
    : staged_(StagedPath::Kind::file, path) {}

void TranscriptRecorder::finish(std::int64_t time, const std::vector<std::string>& scenes) {
  CueFinder::finish(time, scenes);
  if (cues().empty()) failToWrite(staged_.finalPath(), "no text shows in the part recorded");
  std::ofstream out(staged_.path());
  out << webVtt(cues());
  // Closing flushes what is still buffered, so the test after it also catches a disk that fills at
  // the last write.
  out.close();
  if (!out) failToWrite(staged_.finalPath());
  summary_ = staged_.finalPath() + ": " + std::to_string(cues().size()) + " cues";
}

std::string vttTime(std::int64_t nanoseconds) {
  // Rounds to the nearest millisecond before splitting, so a carry reaches the seconds:
  // 1'999'600'000 ns becomes 2000 ms, "00:00:02.000".
  const std::int64_t ms = (nanoseconds + 500'000) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

std::string webVtt(const std::vector<Cue>& cues) {
  std::string text = "WEBVTT\n";
  for (std::size_t i = 0; i < cues.size(); ++i) {
    text += "\n" + std::to_string(i + 1) + "\n" + vttTime(cues[i].start) + " --> " +
            vttTime(cues[i].end) + "\n" + video::webVttText(cues[i].text) + "\n";
  }
  return text;
}

}  // namespace vemu::capture
