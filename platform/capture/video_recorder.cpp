#include "platform/capture/video_recorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/capture/frame_recorders.h"
#include "screen/palette.h"

namespace vemu::capture {

// Pictures in, frames out in the same order: each picture is drawn in the look and converted
// by one of a few threads, into one of a ring of slots, while earlier frames are encoded.
class VideoRecorder::Pipeline {
 public:
  Pipeline(const video::VideoFormat& format, ImageGeometry geometry, Look look, CrtMask mask)
      : format_(format), geometry_(std::move(geometry)) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The encoder's threads want the most of the machine; these keep a little ahead of them.
    const auto threads = static_cast<std::size_t>(std::clamp(cores / 4, 1u, 4u));
    // Room for a few repeats too, which take a slot and no work.
    for (std::size_t i = 0; i < 4 * threads + 4; ++i) {
      slots_.push_back(std::make_unique<Slot>(format));
    }
    for (std::size_t i = 0; i < threads; ++i) {
      workers_.emplace_back([this, look, mask] { work(look, mask); });
    }
  }

  ~Pipeline() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  // Hands over the next picture to draw, or none to repeat the frame before; first waits,
  // encoding as frames come, while the ring is full.
  void put(const Picture* picture, video::VideoEncoder& encoder) {
    std::unique_lock lock(mutex_);
    while (queued_ - added_ == slots_.size()) addOldest(lock, encoder);
    Slot& slot = *slots_[queued_ % slots_.size()];
    slot.item = queued_;
    slot.repeat = !picture;
    if (picture) slot.picture = *picture;
    slot.done = slot.repeat;
    slot.error = nullptr;
    ++queued_;
    lock.unlock();
    wake_.notify_all();
  }

  // Encodes every frame drawn so far, in order, waiting for those being drawn.
  void addAll(video::VideoEncoder& encoder) {
    std::unique_lock lock(mutex_);
    while (added_ < queued_) addOldest(lock, encoder);
  }

  // Encodes those frames that are ready, waiting for none.
  void addReady(video::VideoEncoder& encoder) {
    std::unique_lock lock(mutex_);
    while (added_ < queued_ && slots_[added_ % slots_.size()]->done) addOldest(lock, encoder);
  }

 private:
  struct Slot {
    explicit Slot(const video::VideoFormat& format) : frame(format) {}
    Picture picture;
    video::VideoFrame frame;
    std::size_t item = 0;  // which picture handed over the slot holds, counting from 0
    bool repeat = false;   // the frame before again: nothing to draw
    bool done = false;
    std::exception_ptr error;
  };

  void addOldest(std::unique_lock<std::mutex>& lock, video::VideoEncoder& encoder) {
    Slot& slot = *slots_[added_ % slots_.size()];
    done_.wait(lock, [&] { return slot.done; });
    if (slot.error) std::rethrow_exception(slot.error);
    // The slot is not handed out again until it counts as added: encode outside the lock.
    lock.unlock();
    if (slot.repeat) {
      encoder.repeat();
    } else {
      encoder.add(slot.frame);
    }
    lock.lock();
    ++added_;
    done_.notify_all();
  }

  void work(Look look, CrtMask mask) {
    std::optional<LookFrames> crt = lookFrames(look, geometry_, mask);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(format_.width) *
                                  static_cast<std::size_t>(format_.height) * 3);
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || taken_ < queued_; });
      if (stopping_) return;
      // A repeat counts as encoded as soon as it is handed over, so its slot may hold a later
      // picture by the time a thread comes to it: that picture is drawn when its own turn comes.
      const std::size_t item = taken_++;
      Slot& slot = *slots_[item % slots_.size()];
      if (slot.repeat || slot.item != item) continue;
      lock.unlock();
      try {
        if (!crt && evenBlocks()) {
          slot.frame.fillBlocks(slot.picture.pixels.data(), Picture::width, Picture::height,
                                blockPalette());
        } else {
          if (crt) {
            crt->draw(slot.picture, rgb.data());
          } else {
            renderRgb(slot.picture, geometry_, rgb.data());
          }
          slot.frame.fill(rgb.data());
        }
      } catch (...) {
        slot.error = std::current_exception();
      }
      lock.lock();
      slot.done = true;
      done_.notify_all();
    }
  }

  // Whether every picture pixel is a block of an even width and height: then each 2 x 2 chroma
  // block has one colour, and the frame is filled from the colour numbers without its pixels.
  bool evenBlocks() const {
    const int across = format_.width / Picture::width, down = format_.height / Picture::height;
    return across * Picture::width == format_.width && down * Picture::height == format_.height &&
           across % 2 == 0 && down % 2 == 0;
  }
  static const std::array<std::array<std::uint8_t, 3>, 16>& blockPalette() {
    static const auto palette = [] {
      std::array<std::array<std::uint8_t, 3>, 16> p{};
      for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = {standardPalette[i].r, standardPalette[i].g, standardPalette[i].b};
      }
      return p;
    }();
    return palette;
  }

  video::VideoFormat format_;
  ImageGeometry geometry_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a picture to draw, or the end
  std::condition_variable done_;  // a frame drawn, or a slot free
  // Pictures handed over, taken by a thread, and encoded: each counts the ones before.
  std::size_t queued_ = 0;
  std::size_t taken_ = 0;
  std::size_t added_ = 0;
  bool stopping_ = false;
};

VideoRecorder::VideoRecorder(const std::string& path, video::VideoKind kind, ImageGeometry geometry,
                             Look look, CrtMask mask, int refreshHz,
                             std::vector<video::Chapter> chapters, std::vector<video::Cue> cues)
    : staged_(StagedPath::Kind::seekableFile, path),
      format_{kind,      geometry.width(),    geometry.height(),
              refreshHz, std::move(chapters), std::move(cues)},
      encoder_(std::make_unique<video::VideoEncoder>(staged_.path(), staged_.finalPath(), format_)),
      pipeline_(std::make_unique<Pipeline>(format_, std::move(geometry), look, mask)) {}

VideoRecorder::~VideoRecorder() = default;

void VideoRecorder::picture(const Picture& picture, std::int64_t, bool changed) {
  pipeline_->put(changed || frames_ == 0 ? &picture : nullptr, *encoder_);
  ++frames_;
  pipeline_->addReady(*encoder_);
}

void VideoRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  pipeline_->addAll(*encoder_);
  encoder_->finish();
  struct stat written {};
  const double mebibytes = ::stat(staged_.path().c_str(), &written) == 0
                               ? static_cast<double>(written.st_size) / (1 << 20)
                               : 0;
  char line[256];
  std::snprintf(line, sizeof line, "%s: %s, %d x %d, %lld frames at %d a second (%.2f s), %.1f MiB",
                staged_.finalPath().c_str(), video::describe(format_.kind), format_.width,
                format_.height, static_cast<long long>(encoder_->frames()), format_.framesPerSecond,
                static_cast<double>(encoder_->frames()) / format_.framesPerSecond, mebibytes);
  summary_ = line;
}

}  // namespace vemu::capture
