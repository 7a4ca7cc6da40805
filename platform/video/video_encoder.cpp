#include "platform/video/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/output_error/output_error.h"
#include "platform/video/chapters.h"
#include "platform/video/subtitles.h"
#include "platform/video/yuv.h"

namespace vemu::video {

namespace {

// The encoder's threads: a fixed count, never the machine's. x264's frame threads and libvpx's
// tile and row threads each make a stream that depends on how many there are, and on nothing
// else, so a fixed count gives the same bytes on any machine, under any CPU affinity. Eight
// was the fastest of 4, 8, 16 and the machine's count (15 cores) for both encoders; on fewer
// cores the threads share them.
constexpr int encoderThreads = 8;

struct Option {
  const char* name;
  const char* value;
};

// What each kind is made with. The enlarged pixels have flat colours and hard edges: a low
// constant quality keeps them, and the fastest settings lose next to nothing on such pictures
// (bench/video_bench.sh measures what they reach).
struct Recipe {
  const char* muxer;
  const char* encoder;
  AVPixelFormat pixels;
  std::vector<Option> options;
  std::vector<Option> muxerOptions;
  int keyFramesPerSecond = 1;
  // Whether a refresh that repeats the picture before is left out, the frame before lasting
  // on, except where a key frame is due.
  bool changesOnly = false;
};

const Recipe& recipeFor(VideoKind kind) {
  static const Recipe mp4{"mp4",
                          "libx264",
                          AV_PIX_FMT_YUV420P,
                          {{"profile", "high"},
                           // The fastest preset, with two of High's tools back that cost
                           // little time and halve the size: CABAC and the 8 x 8 transform.
                           {"preset", "ultrafast"},
                           {"x264-params", "cabac=1:8x8dct=1"},
                           {"crf", "10"}},
                          // The index first, so that a browser plays while it loads.
                          {{"movflags", "+faststart"}}};
  // libvpx encodes each frame before it returns, and as much work for a repeated picture as
  // for a new one: only the changed pictures are stored, each lasting until the next, which
  // halves the time and makes the file smaller. (Its faster levels cost more bytes than they
  // save time, and more threads than tiles and rows gain nothing at this width.)
  static const Recipe webm{"webm",
                           "libvpx-vp9",
                           AV_PIX_FMT_YUV420P,
                           {{"deadline", "realtime"},
                            {"cpu-used", "6"},
                            {"row-mt", "1"},
                            {"tile-columns", "2"},
                            {"crf", "8"}},
                           {},
                           1,
                           true};
  // Lossless H.264 on RGB predicts each frame from the one before, which the intro's mostly
  // still pictures reward: a tenth of the size of FFV1, whose frames are all key frames.
  static const Recipe mkv{
      "matroska", "libx264rgb", AV_PIX_FMT_RGB24, {{"preset", "veryfast"}, {"qp", "0"}}, {}};
  // As mp4, but with its groups half a second long (sites cut at key frames when they
  // re-encode), and only the changed pictures stored: at four times the pixels, the encoder's
  // work on every repeated refresh would take most of the time. A key frame due on a repeat is
  // an IDR frame of its own.
  static const Recipe upload{mp4.muxer,
                             mp4.encoder,
                             mp4.pixels,
                             {{"profile", "high"},
                              {"preset", "ultrafast"},
                              {"x264-params", "cabac=1:8x8dct=1"},
                              {"crf", "10"},
                              {"forced-idr", "1"}},
                             mp4.muxerOptions,
                             2,
                             true};
  switch (kind) {
    case VideoKind::upload:
      return upload;
    case VideoKind::mp4:
      return mp4;
    case VideoKind::webm:
      return webm;
    case VideoKind::mkv:
      break;
  }
  return mkv;
}

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The libraries' own last error, kept for our message instead of printed: a line of theirs on
// standard error ("[mp4 @ 0x...] ...") would come before ours and run into the progress bar.
std::mutex libraryErrorLock;
std::string libraryError;

void keepLibraryError(void*, int level, const char* format, std::va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  const std::lock_guard<std::mutex> hold(libraryErrorLock);
  libraryError = line;
}

// What went wrong, with the library's own words when it said any since `startLibraryErrors`.
std::string reason(int code) {
  const std::lock_guard<std::mutex> hold(libraryErrorLock);
  return libraryError.empty() ? errorText(code) : errorText(code) + " (" + libraryError + ")";
}

void startLibraryErrors() {
  av_log_set_callback(keepLibraryError);
  const std::lock_guard<std::mutex> hold(libraryErrorLock);
  libraryError.clear();
}

}  // namespace

// Only what follows the last dot counts, and a slash after that dot means it belongs to a
// directory: "a.mp4/clip" has no kind, while "clip.MP4" is mp4.
std::optional<VideoKind> videoKindFor(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "mp4") return VideoKind::mp4;
  if (extension == "webm") return VideoKind::webm;
  if (extension == "mkv") return VideoKind::mkv;
  return std::nullopt;
}

const char* describe(VideoKind kind) {
  switch (kind) {
    case VideoKind::mp4:
      return "H.264";
    case VideoKind::upload:
      return "H.264 for upload";
    case VideoKind::webm:
      return "VP9";
    case VideoKind::mkv:
      break;
  }
  return "lossless RGB H.264";
}

// Allocates only the frame's description; the pixel buffer comes with the first fill().
VideoFrame::VideoFrame(const VideoFormat& format) : format_(format), frame_(av_frame_alloc()) {
  if (!frame_) throw std::bad_alloc();
}

VideoFrame::~VideoFrame() {
  av_frame_free(&frame_);
}

void VideoFrame::ownBuffer() {
  // An encoder may still hold the buffer the frame had: it gets a buffer of its own.
  if (frame_->buf[0] && av_frame_is_writable(frame_)) return;
  av_frame_unref(frame_);
  frame_->format = recipeFor(format_.kind).pixels;
  frame_->width = format_.width;
  frame_->height = format_.height;
  if (av_frame_get_buffer(frame_, 0) < 0) throw std::bad_alloc();
}

void VideoFrame::fill(const std::uint8_t* rgb) {
  ownBuffer();
  const int rowBytes = format_.width * 3;
  if (frame_->format == AV_PIX_FMT_RGB24) {
    for (int y = 0; y < format_.height; ++y) {
      std::memcpy(frame_->data[0] + y * frame_->linesize[0], rgb + y * rowBytes,
                  static_cast<std::size_t>(rowBytes));
    }
    return;
  }
  rgbToYuv420(rgb, rowBytes, format_.width, format_.height,
              {frame_->data[0], frame_->data[1], frame_->data[2], frame_->linesize[0],
               frame_->linesize[1], frame_->linesize[2]});
}

void VideoFrame::fillBlocks(const std::uint8_t* numbers, int columns, int rows,
                            const std::array<std::array<std::uint8_t, 3>, 16>& palette) {
  const int across = format_.width / columns, down = format_.height / rows;
  if (recipeFor(format_.kind).pixels != AV_PIX_FMT_YUV420P) {
    std::vector<std::uint8_t> rgb(std::size_t(format_.width) * std::size_t(format_.height) * 3);
    for (int y = 0; y < format_.height; ++y) {
      for (int x = 0; x < format_.width; ++x) {
        const auto& c = palette[numbers[(y / down) * columns + x / across] & 15u];
        std::copy(c.begin(), c.end(),
                  &rgb[(std::size_t(y) * std::size_t(format_.width) + std::size_t(x)) * 3]);
      }
    }
    fill(rgb.data());
    return;
  }
  ownBuffer();
  blocksToYuv420(numbers, columns, rows, format_.width, format_.height, palette,
                 {frame_->data[0], frame_->data[1], frame_->data[2], frame_->linesize[0],
                  frame_->linesize[1], frame_->linesize[2]});
}

struct VideoEncoder::Codec {
  Codec(const std::string& file, std::string shown, const VideoFormat& f)
      : path(file), name(std::move(shown)), format(f), recipe(recipeFor(f.kind)) {
    startLibraryErrors();
    openMuxer();
    openEncoder();
    openSubtitles();
    openFile();
  }

  ~Codec() {
    av_packet_free(&packet);
    av_frame_free(&last);
    avcodec_free_context(&context);
    if (muxer) {
      // After finish() pb is already null and this does nothing; otherwise it closes the
      // unfinished file before the muxer that points to it goes.
      avio_closep(&muxer->pb);
      avformat_free_context(muxer);
    }
  }

  [[noreturn]] void fail(const std::string& what, int code) const {
    failToWrite(name, what + ": " + reason(code));
  }
  void check(int code, const char* what) const {
    if (code < 0) fail(what, code);
  }

  void openMuxer() {
    check(avformat_alloc_output_context2(&muxer, nullptr, recipe.muxer, path.c_str()),
          "cannot make the container");
    // No random segment identifier (Matroska, WebM) and no library version: the same bytes
    // every time.
    muxer->flags |= AVFMT_FLAG_BITEXACT;
  }

  void openEncoder() {
    const AVCodec* encoder = avcodec_find_encoder_by_name(recipe.encoder);
    if (!encoder) failToWrite(name, std::string("this libavcodec has no ") + recipe.encoder);
    stream = avformat_new_stream(muxer, nullptr);
    context = avcodec_alloc_context3(encoder);
    last = av_frame_alloc();
    packet = av_packet_alloc();
    if (!stream || !context || !last || !packet) failToWrite(name, "out of memory");
    describeFrames();
    AVDictionary* options = nullptr;
    for (const Option& o : recipe.options) av_dict_set(&options, o.name, o.value, 0);
    const int opened = avcodec_open2(context, encoder, &options);
    av_dict_free(&options);
    check(opened, "cannot start the encoder");
    check(avcodec_parameters_from_context(stream->codecpar, context), "cannot describe the stream");
    stream->time_base = context->time_base;
    stream->avg_frame_rate = context->framerate;
    stream->sample_aspect_ratio = context->sample_aspect_ratio;
    stream->disposition = AV_DISPOSITION_DEFAULT;
  }

  // After the video, so that the video is the first stream.
  void openSubtitles() {
    if (format.subtitles.empty()) return;
    subtitles.emplace(format.subtitles, isMp4());
    if (!subtitles->add(muxer)) failToWrite(name, "out of memory");
  }

  bool isMp4() const { return std::strcmp(recipe.muxer, "mp4") == 0; }

  // The cues that start by refresh n go in before its frame: the container interleaves them
  // with the frames by time, which it can only do for packets it has not yet written out.
  void subtitlesUntil(std::int64_t refresh) {
    if (!subtitles) return;
    const std::int64_t fps = format.framesPerSecond;
    const std::int64_t time = (refresh * 1'000'000'000 + fps - 1) / fps;
    check(subtitles->writeUntil(muxer, packet, time), "cannot write the subtitles");
  }

  void describeFrames() {
    context->width = format.width;
    context->height = format.height;
    context->time_base = AVRational{1, format.framesPerSecond};
    context->framerate = AVRational{format.framesPerSecond, 1};
    context->sample_aspect_ratio = AVRational{1, 1};
    context->pix_fmt = recipe.pixels;
    context->gop_size = std::max(1, format.framesPerSecond / recipe.keyFramesPerSecond);
    context->thread_count = encoderThreads;
    context->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    if (recipe.pixels == AV_PIX_FMT_RGB24) {
      context->colorspace = AVCOL_SPC_RGB;
      context->color_range = AVCOL_RANGE_JPEG;
    } else {
      context->colorspace = AVCOL_SPC_BT709;
      context->color_range = AVCOL_RANGE_MPEG;
      context->chroma_sample_location = AVCHROMA_LOC_CENTER;
    }
  }

  // Repeats the context's colour description on the frame, since fill() sets only format, size and
  // pixels.
  void tag(AVFrame* frame) const {
    frame->sample_aspect_ratio = context->sample_aspect_ratio;
    frame->color_primaries = context->color_primaries;
    frame->color_trc = context->color_trc;
    frame->colorspace = context->colorspace;
    frame->color_range = context->color_range;
    frame->chroma_location = context->chroma_sample_location;
  }

  void openFile() {
    check(avio_open(&muxer->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot open");
    AVDictionary* options = nullptr;
    for (const Option& o : recipe.muxerOptions) av_dict_set(&options, o.name, o.value, 0);
    if (!addChapters(muxer, format.chapters)) failToWrite(name, "out of memory");
    const int written = avformat_write_header(muxer, &options);
    av_dict_free(&options);
    check(written, "cannot write the header");
  }

  void add(const VideoFrame& frame) {
    // The encoder shares the frame's buffer, which a refill then replaces (see VideoFrame::fill).
    av_frame_unref(last);
    check(av_frame_ref(last, frame.frame_), "out of memory");
    tag(last);
    subtitlesUntil(count);
    send();
  }

  void repeat() {
    subtitlesUntil(count);
    // A kind that stores only changes lets the frame before go on, but for a key frame.
    if (recipe.changesOnly && !atKeyFrame(count)) {
      ++count;
      return;
    }
    send();
  }

  bool atKeyFrame(std::int64_t refresh) const { return refresh % context->gop_size == 0; }

  void send() {
    last->pts = count++;
    if (recipe.changesOnly) {
      last->pict_type = atKeyFrame(last->pts) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    }
    lastSent = last->pts;
    check(avcodec_send_frame(context, last), "cannot encode a frame");
    writePackets();
  }

  // Takes every packet that is ready, which may be none or several for one frame. EAGAIN means the
  // encoder wants another frame, EOF that it has been flushed. Draining after each send also keeps
  // the encoder ready to accept the next frame.
  void writePackets() {
    for (;;) {
      const int received = avcodec_receive_packet(context, packet);
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      check(received, "cannot encode a frame");
      // From frames to the container's unit: at 60 frames a second and a unit of 1/1000 s, pts 3
      // becomes 50 and pts 1 becomes 17, rounded from 16.67.
      av_packet_rescale_ts(packet, context->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves it blank, so the same packet serves the next
      // round.
      check(av_interleaved_write_frame(muxer, packet), "cannot write");
    }
  }

  void finish() {
    if (subtitles) {
      check(subtitles->writeUntil(muxer, packet, std::numeric_limits<std::int64_t>::max()),
            "cannot write the subtitles");
    }
    // The last refresh as a frame of its own, so that the file lasts to its end.
    if (recipe.changesOnly && count > 0 && lastSent != count - 1) {
      --count;
      send();
    }
    check(avcodec_send_frame(context, nullptr), "cannot encode the last frames");
    writePackets();
    check(av_write_trailer(muxer), "cannot write the index");
    check(avio_closep(&muxer->pb), "cannot close");
    if (subtitles && isMp4() && !disableMp4Subtitles(path)) {
      failToWrite(name, "cannot mark the subtitles as not shown by default");
    }
  }

  std::string path;  // where it writes
  std::string name;  // how messages name it
  VideoFormat format;
  const Recipe& recipe;
  AVFormatContext* muxer = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* context = nullptr;
  AVFrame* last = nullptr;  // the frame added last
  AVPacket* packet = nullptr;
  std::optional<SubtitleStream> subtitles;
  std::int64_t count = 0;      // refreshes so far
  std::int64_t lastSent = -1;  // the refresh of the frame sent last
};

VideoEncoder::VideoEncoder(const std::string& path, const std::string& shownName,
                           const VideoFormat& format)
    : codec_(std::make_unique<Codec>(path, shownName, format)) {}

// Defined here, where Codec is complete, because unique_ptr needs that to delete it.
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::add(const VideoFrame& frame) {
  codec_->add(frame);
}

void VideoEncoder::repeat() {
  codec_->repeat();
}

void VideoEncoder::finish() {
  codec_->finish();
}

std::int64_t VideoEncoder::frames() const {
  return codec_->count;
}

}  // namespace vemu::video
