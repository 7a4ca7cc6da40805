#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vemu::video {

// The kinds of video file, chosen by the file name's extension.
enum class VideoKind {
  mp4,   // H.264 High, 4:2:0, for the web and phones
  webm,  // VP9, 4:2:0, for the web
  mkv,   // lossless RGB (H.264 High 4:4:4 Predictive, RGB): decodes to exactly the input
};

// The kind for a path's extension (.mp4, .webm, .mkv, in any case); none for any other.
std::optional<VideoKind> videoKindFor(const std::string& path);
// How a message names the kind: "H.264", "VP9", "lossless RGB H.264".
const char* describe(VideoKind kind);

struct VideoFormat {
  VideoKind kind = VideoKind::mp4;
  int width = 0;   // even
  int height = 0;  // even
  int framesPerSecond = 60;
};

// Encodes RGB24 pictures, one a frame at a constant rate, into a video file through libavcodec
// and libavformat. Frame n starts at n / framesPerSecond exactly (to the container's time unit:
// WebM and Matroska count milliseconds). Colour is tagged BT.709, square pixels; 4:2:0 kinds in
// TV range with chroma sited at the centre of each 2 x 2 block, the lossless kind as full-range
// RGB. Keyframes come at least once a second, each opening a closed group of pictures.
//
// Every call may throw OutputError naming `shownName`. A file not finished is left incomplete;
// the caller throws it away.
class VideoEncoder {
 public:
  VideoEncoder(const std::string& path, const std::string& shownName, const VideoFormat& format);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The next frame: `rgb` holds height rows of width * 3 bytes. Only rows `changedTop` to
  // `changedBottom` (exclusive) differ from the frame before; only they are converted again.
  void add(const std::uint8_t* rgb, int changedTop, int changedBottom);
  // Encodes what the encoder holds back, writes the file's index and closes it.
  void finish();

  std::int64_t frames() const;

 private:
  struct Codec;
  std::unique_ptr<Codec> codec_;
};

}  // namespace vemu::video
