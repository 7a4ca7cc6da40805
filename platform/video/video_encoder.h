#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVFrame;

namespace vemu::video {

// The kinds of video file, chosen by the file name's extension.
enum class VideoKind {
  mp4,  // H.264 High, 4:2:0, for the web and phones
  // VP9, 4:2:0, for the web: only the refreshes that change the picture stored, each frame
  // lasting until the next, but for a key frame at least once a second
  webm,
  mkv,  // lossless RGB (H.264 High 4:4:4 Predictive, RGB): decodes to exactly the input
  // H.264 High, 4:2:0 in MP4 for video sites, which cut and re-encode it: a key frame opening a
  // closed group every half second, and only the refreshes that change the picture stored, each
  // frame lasting until the next
  upload,
};

// The kind for a path's extension (.mp4, .webm, .mkv, in any case); none for any other. The
// upload kind is asked for by name, never by extension.
std::optional<VideoKind> videoKindFor(const std::string& path);
// How a message names the kind: "H.264", "VP9", "lossless RGB H.264", "H.264 for upload".
const char* describe(VideoKind kind);

// A named part of the video, in nanoseconds from its start.
struct Chapter {
  std::string title;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// A text shown over a stretch of the video, in nanoseconds from its start: a subtitle cue.
struct Cue {
  std::string text;
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const Cue&) const = default;
};

struct VideoFormat {
  VideoKind kind = VideoKind::mp4;
  int width = 0;   // even
  int height = 0;  // even
  int framesPerSecond = 60;
  std::vector<Chapter> chapters;  // in order, none overlapping
  // A subtitle stream's cues, in the order they start, overlapping or not (see SubtitleStream):
  // none, no subtitle stream.
  std::vector<Cue> subtitles;
};

// One frame's pixels in the pixel format of its kind's encoder. Filling one is safe on any
// thread while the encoder encodes others, so that frames can be converted ahead of it.
class VideoFrame {
 public:
  explicit VideoFrame(const VideoFormat& format);
  ~VideoFrame();
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;

  // The whole frame from RGB24: height rows of width * 3 bytes.
  void fill(const std::uint8_t* rgb);
  // The whole frame from `columns` x `rows` colour numbers, each an even block of
  // width / columns x height / rows pixels (both even) of its colour in `palette` (R, G, B):
  // the same frame as fill() of those pixels gives, without making them.
  void fillBlocks(const std::uint8_t* numbers, int columns, int rows,
                  const std::array<std::array<std::uint8_t, 3>, 16>& palette);

 private:
  friend class VideoEncoder;
  // Makes the frame a writable buffer of its format, keeping the one it has if it can.
  void ownBuffer();
  VideoFormat format_;
  AVFrame* frame_;
};

// Encodes RGB24 pictures, one a frame at a constant rate, into a video file through libavcodec
// and libavformat, with the format's chapters and subtitles. Refresh n starts at n /
// framesPerSecond exactly (to the container's time unit: WebM and Matroska count milliseconds); the
// kinds that store only changes leave out repeats. Colour is tagged BT.709, square pixels; 4:2:0
// kinds in TV range with chroma sited at the centre of each 2 x 2 block, the lossless kind as
// full-range RGB. Keyframes come at least once a second (twice for upload), each opening a closed
// group of pictures.
//
// Every call may throw OutputError naming `shownName`. A file not finished is left incomplete;
// the caller throws it away.
class VideoEncoder {
 public:
  VideoEncoder(const std::string& path, const std::string& shownName, const VideoFormat& format);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The next frame, filled for this encoder's format; the encoder keeps what it needs of it, so
  // it may be filled again at once.
  void add(const VideoFrame& frame);
  // The next frame the same as the one before (there must be one).
  void repeat();
  // Encodes what the encoder holds back, writes the file's index and closes it.
  void finish();

  std::int64_t frames() const;

 private:
  struct Codec;
  std::unique_ptr<Codec> codec_;
};

}  // namespace vemu::video
