#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/video_encoder.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace vemu::video {

// How the subtitle stream names itself: the words are the intro's own, in more than one
// language, so its language is undetermined.
inline constexpr const char* subtitleTitle = "Words on the screen";
inline constexpr const char* subtitleLanguage = "und";

// A cue's text as WebVTT writes it: "&", "<" and ">" as character references.
std::string webVttText(const std::string& text);

// The cues as texts that never overlap, for a stream whose samples follow one another (MP4's
// timed text): every stretch in which the same cues show is one cue, their texts a line each in
// the order they came. Stretches that show nothing are left out.
std::vector<Cue> screenfuls(const std::vector<Cue>& cues);

// A subtitle stream of a video file, not shown unless asked for: mov_text in MP4, WebVTT in
// Matroska and WebM, its times in milliseconds. Its cues are written into the container as the
// video reaches them, so that they interleave with the frames by time.
class SubtitleStream {
 public:
  // Adds the stream to the container, before its header is written; false when memory runs
  // out. `cues` are in the order they start.
  SubtitleStream(std::vector<Cue> cues, bool mp4);
  [[nodiscard]] bool add(AVFormatContext* muxer);

  // Writes every cue not written yet that starts at or before `time`, through `packet`;
  // a libavformat error code, or 0.
  int writeUntil(AVFormatContext* muxer, AVPacket* packet, std::int64_t time);

 private:
  std::vector<Cue> cues_;
  bool mp4_;
  AVStream* stream_ = nullptr;
  std::size_t written_ = 0;
};

// MP4 has no way to say that a track is not shown by default but to leave it disabled, and
// libavformat enables the first track of each kind: this clears the enabled flag of the
// subtitle tracks in the finished file at `path`, which must have its index. False when the
// file cannot be read or written, or holds no subtitle track.
[[nodiscard]] bool disableMp4Subtitles(const std::string& path);

}  // namespace vemu::video
