#include "platform/video/subtitles.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>

namespace vemu::video {

namespace {

constexpr AVRational milliseconds{1, 1000};

std::int64_t toMilliseconds(std::int64_t nanoseconds) {
  return (nanoseconds + 500'000) / 1'000'000;
}

// `size` bytes of `value`, the most significant first: 1 to 4.
void appendBig(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The sample description of 3GPP timed text (TS 26.245, TextSampleEntry after its box header):
// every sample drawn centred at the bottom of the picture, white on nothing, in the reader's
// sans-serif face.
std::vector<std::uint8_t> timedTextDescription() {
  std::vector<std::uint8_t> bytes;
  appendBig(bytes, 0, 4);     // display flags: none
  appendBig(bytes, 1, 1);     // horizontal justification: centred
  appendBig(bytes, 0xFF, 1);  // vertical justification: at the bottom
  appendBig(bytes, 0, 4);     // background: transparent
  for (int edge = 0; edge < 4; ++edge) appendBig(bytes, 0, 2);  // text box: the whole picture
  appendBig(bytes, 0, 2);           // style record: from the first character...
  appendBig(bytes, 0, 2);           // ...to the last
  appendBig(bytes, 1, 2);           // font 1
  appendBig(bytes, 0, 1);           // plain
  appendBig(bytes, 18, 1);          // size
  appendBig(bytes, 0xFFFFFFFF, 4);  // white, opaque
  const std::string font = "Sans-Serif";
  appendBig(bytes, static_cast<std::uint32_t>(8 + 2 + 2 + 1 + font.size()), 4);
  bytes.insert(bytes.end(), {'f', 't', 'a', 'b'});
  appendBig(bytes, 1, 2);  // one font...
  appendBig(bytes, 1, 2);  // ...number 1
  appendBig(bytes, static_cast<std::uint32_t>(font.size()), 1);
  bytes.insert(bytes.end(), font.begin(), font.end());
  return bytes;
}

// A cue's sample: for timed text its length in two bytes and then its UTF-8 text, for WebVTT
// the cue's text alone.
std::vector<std::uint8_t> sampleOf(const Cue& cue, bool mp4) {
  std::vector<std::uint8_t> bytes;
  const std::string text = mp4 ? cue.text : webVttText(cue.text);
  if (mp4) appendBig(bytes, static_cast<std::uint32_t>(text.size()), 2);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// `size` bytes at `bytes` as a number, the most significant first: 1 to 8.
std::uint64_t readBig(const std::uint8_t* bytes, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
  return value;
}

// A box of an MP4 file: where it starts, where its contents start and where it ends.
struct Box {
  std::string type;
  std::size_t start = 0, contents = 0, end = 0;
};

// The boxes one after another from `from` to `to` in `bytes`.
std::vector<Box> boxesIn(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  std::vector<Box> boxes;
  const auto big = [&](std::size_t at, int size) { return readBig(bytes.data() + at, size); };
  for (std::size_t at = from; at + 8 <= to;) {
    std::uint64_t size = big(at, 4);
    std::size_t header = 8;
    if (size == 1 && at + 16 <= to) {
      size = big(at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = to - at;
    }
    if (size < header || size > to - at) break;
    boxes.push_back({std::string(bytes.begin() + long(at + 4), bytes.begin() + long(at + 8)), at,
                     at + header, at + std::size_t(size)});
    at += std::size_t(size);
  }
  return boxes;
}

std::optional<Box> child(const std::vector<std::uint8_t>& bytes, const Box& box,
                         const std::string& type) {
  for (const Box& b : boxesIn(bytes, box.contents, box.end)) {
    if (b.type == type) return b;
  }
  return std::nullopt;
}

// The top-level box `type` of the file: where it starts in the file, and its bytes.
std::optional<std::pair<std::streamoff, std::vector<std::uint8_t>>> readTopBox(
    std::fstream& file, const std::string& type) {
  std::streamoff at = 0;
  for (;;) {
    std::array<std::uint8_t, 16> header{};
    file.seekg(at);
    if (!file.read(reinterpret_cast<char*>(header.data()), 8)) return std::nullopt;
    std::uint64_t size = readBig(header.data(), 4);
    if (size == 1) {
      if (!file.read(reinterpret_cast<char*>(header.data() + 8), 8)) return std::nullopt;
      size = readBig(header.data() + 8, 8);
    }
    if (size < 8) return std::nullopt;
    if (std::memcmp(header.data() + 4, type.data(), 4) == 0) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
      file.seekg(at);
      if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        return std::nullopt;
      }
      return std::pair{at, std::move(bytes)};
    }
    at += static_cast<std::streamoff>(size);
  }
}

}  // namespace

std::string webVttText(const std::string& text) {
  std::string written;
  for (const char c : text) {
    if (c == '&') {
      written += "&amp;";
    } else if (c == '<') {
      written += "&lt;";
    } else if (c == '>') {
      written += "&gt;";
    } else {
      written += c;
    }
  }
  return written;
}

std::vector<Cue> screenfuls(const std::vector<Cue>& cues) {
  std::vector<std::int64_t> moments;
  for (const Cue& c : cues) {
    moments.push_back(c.start);
    moments.push_back(c.end);
  }
  std::sort(moments.begin(), moments.end());
  moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
  std::vector<Cue> shown;
  for (std::size_t i = 0; i + 1 < moments.size(); ++i) {
    std::string text;
    for (const Cue& c : cues) {
      if (c.start <= moments[i] && c.end > moments[i]) text += (text.empty() ? "" : "\n") + c.text;
    }
    if (text.empty()) continue;
    if (!shown.empty() && shown.back().end == moments[i] && shown.back().text == text) {
      shown.back().end = moments[i + 1];
    } else {
      shown.push_back({text, moments[i], moments[i + 1]});
    }
  }
  return shown;
}

SubtitleStream::SubtitleStream(std::vector<Cue> cues, bool mp4)
    : cues_(mp4 ? screenfuls(cues) : std::move(cues)), mp4_(mp4) {}

bool SubtitleStream::add(AVFormatContext* muxer) {
  stream_ = avformat_new_stream(muxer, nullptr);
  if (!stream_) return false;
  AVCodecParameters* p = stream_->codecpar;
  p->codec_type = AVMEDIA_TYPE_SUBTITLE;
  p->codec_id = mp4_ ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_WEBVTT;
  if (mp4_) {
    const std::vector<std::uint8_t> description = timedTextDescription();
    p->extradata =
        static_cast<std::uint8_t*>(av_mallocz(description.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!p->extradata) return false;
    std::copy(description.begin(), description.end(), p->extradata);
    p->extradata_size = static_cast<int>(description.size());
  }
  stream_->time_base = milliseconds;
  stream_->disposition = 0;
  // MP4 names a track by its handler's name; Matroska has a name of its own.
  return av_dict_set(&stream_->metadata, mp4_ ? "handler_name" : "title", subtitleTitle, 0) >= 0 &&
         av_dict_set(&stream_->metadata, "language", subtitleLanguage, 0) >= 0;
}

int SubtitleStream::writeUntil(AVFormatContext* muxer, AVPacket* packet, std::int64_t time) {
  for (; written_ < cues_.size() && cues_[written_].start <= time; ++written_) {
    const Cue& cue = cues_[written_];
    const std::vector<std::uint8_t> sample = sampleOf(cue, mp4_);
    if (const int made = av_new_packet(packet, static_cast<int>(sample.size())); made < 0) {
      return made;
    }
    std::copy(sample.begin(), sample.end(), packet->data);
    // The muxer's own time base may differ from the one asked for.
    const std::int64_t start = toMilliseconds(cue.start), end = toMilliseconds(cue.end);
    packet->pts = packet->dts = av_rescale_q(start, milliseconds, stream_->time_base);
    packet->duration = av_rescale_q(end, milliseconds, stream_->time_base) - packet->pts;
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = stream_->index;
    if (const int written = av_interleaved_write_frame(muxer, packet); written < 0) return written;
  }
  return 0;
}

bool disableMp4Subtitles(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  auto moov = readTopBox(file, "moov");
  if (!moov) return false;
  std::vector<std::uint8_t>& bytes = moov->second;
  bool found = false;
  for (const Box& trak : boxesIn(bytes, 8, bytes.size())) {
    if (trak.type != "trak") continue;
    const auto tkhd = child(bytes, trak, "tkhd");
    const auto mdia = child(bytes, trak, "mdia");
    const auto hdlr = mdia ? child(bytes, *mdia, "hdlr") : std::nullopt;
    // hdlr: version and flags, a reserved word, then the handler's type.
    if (!tkhd || !hdlr || hdlr->contents + 12 > hdlr->end || tkhd->contents + 4 > tkhd->end) {
      continue;
    }
    if (std::memcmp(&bytes[hdlr->contents + 8], "sbtl", 4) != 0) continue;
    // tkhd: a version byte, then three bytes of flags, the lowest bit "enabled".
    bytes[tkhd->contents + 3] &= std::uint8_t(~1u);
    found = true;
  }
  if (!found) return false;
  file.seekp(moov->first);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  return !file.fail();
}

}  // namespace vemu::video
