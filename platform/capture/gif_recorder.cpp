/*
 * Encodes the run with giflib one picture late: a frame's delay is known only when the next change
 * or the end arrives, so picture() writes the picture held before and then holds the new one.
 * writeHeld() picks the rectangle and splits long delays, and writeImage() encodes it. giflib
 * hands its bytes to put(), which collects them in buffer_ for flush() to write to fd_. finish()
 * has to run for the last picture and the buffered bytes to reach the output.
 */
#include "platform/capture/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/capture/frame_recorders.h"
#include "platform/output_error/output_error.h"
#include "screen/palette.h"

namespace vemu::capture {

namespace {

constexpr std::int64_t longestDelay = 65535;  // the field is 16 bits wide
constexpr int colorResolution = 8;            // bits per primary of the palette's colours

std::string gifError(int code) {
  const char* message = GifErrorString(code);
  return message ? message : "GIF error " + std::to_string(code);
}

}  // namespace

GifRecorder::GifRecorder(const std::string& path, ImageGeometry geometry, std::FILE* terminal)
    : geometry_(std::move(geometry)), row_(static_cast<std::size_t>(geometry_.width())) {
  if (isStandardOutput(path)) {
    name_ = standardOutputName;
    fd_ = openStandardOutput("a GIF");
  } else {
    staged_.emplace(StagedPath::Kind::file, path, terminal);
    name_ = staged_->finalPath();
    fd_ = ::open(staged_->path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) failToWrite(name_);
  }
  buffer_.reserve(bufferSize);
  int error = 0;
  gif_ = EGifOpen(this, &GifRecorder::put, &error);
  if (!gif_) failToWrite(name_, gifError(error));
  writeHeader();
}

GifRecorder::~GifRecorder() {
  // giflib may call put() while it closes, so this comes before fd_ is closed and while buffer_
  // still exists.
  if (gif_) EGifCloseFile(gif_, nullptr);
  if (fd_ >= 0) ::close(fd_);
}

// A return of 0 falls short of the length asked for, which giflib turns into its write error;
// check() then reports the reason flush() left in writeError_.
int GifRecorder::put(GifFileType* gif, const GifByteType* bytes, int length) {
  auto& self = *static_cast<GifRecorder*>(gif->UserData);
  self.buffer_.insert(self.buffer_.end(), bytes, bytes + length);
  if (self.buffer_.size() >= bufferSize && !self.flush()) return 0;
  return length;
}

bool GifRecorder::flush() {
  for (std::size_t done = 0; done < buffer_.size();) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      writeError_ = std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  buffer_.clear();
  return true;
}

void GifRecorder::check(int result) {
  if (result != GIF_ERROR) return;
  // A failed write is the system's reason, which giflib's code would only guess at.
  failToWrite(name_, writeError_.empty() ? gifError(gif_->Error) : writeError_);
}

void GifRecorder::writeHeader() {
  std::array<GifColorType, 16> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    colors[i] = {standardPalette[i].r, standardPalette[i].g, standardPalette[i].b};
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
  if (!map) failToWrite(name_, gifError(E_GIF_ERR_NOT_ENOUGH_MEM));
  // Has to come before the screen descriptor, with which giflib writes the version stamp.
  EGifSetGifVersion(gif_, true);
  const int result =
      EGifPutScreenDesc(gif_, geometry_.width(), geometry_.height(), colorResolution, 0, map);
  // giflib keeps its own copy of the map. This one is freed before check(), which may throw.
  GifFreeMapObject(map);
  check(result);
  // Loop for ever.
  static constexpr char application[] = "NETSCAPE2.0";
  static constexpr unsigned char loopCount[] = {1, 0, 0};
  check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
  // The length leaves out the string's terminating zero: 11 characters, where sizeof would say 12.
  check(EGifPutExtensionBlock(gif_, 11, application));
  check(EGifPutExtensionBlock(gif_, sizeof loopCount, loopCount));
  check(EGifPutExtensionTrailer(gif_));
}

void GifRecorder::picture(const Picture& picture, std::int64_t time, bool changed) {
  if (holding_ && !changed) return;
  // Starts are rounded, not delays: at 60 Hz the starts 0, 16.7, 33.3 and 50 ms become 0, 2, 3 and
  // 5, so the delays 2, 1 and 2 add up to 5.
  const std::int64_t start = centiseconds(time);
  if (holding_) writeHeld(start - heldStart_);
  *held_ = picture;
  heldStart_ = start;
  holding_ = true;
}

void GifRecorder::writeHeld(std::int64_t delay) {
  const Rect whole{0, 0, geometry_.width(), geometry_.height()};
  Rect area = wroteAny_ ? geometry_.outputRect(changedRect(*written_, *held_)) : whole;
  // With nothing changed on the output, one pixel is redrawn to carry the delay.
  if (area.empty()) area = Rect{0, 0, 1, 1};
  writeImage(area, *held_, std::min(delay, longestDelay));
  // A longer showing continues in frames that change nothing.
  for (delay -= longestDelay; delay > 0; delay -= longestDelay) {
    // A delay of 150000 makes frames of 65535, 65535 and 18930.
    writeImage(Rect{0, 0, 1, 1}, *held_, std::min(delay, longestDelay));
  }
  std::swap(written_, held_);
  wroteAny_ = true;
}

void GifRecorder::writeImage(Rect area, const Picture& picture, std::int64_t delay) {
  GraphicsControlBlock control{};
  // Earlier pixels stay on the screen, which is what lets a frame hold only its changed rectangle.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = static_cast<int>(delay);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const auto length = EGifGCBToExtension(&control, extension);
  check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
  check(EGifPutImageDesc(gif_, area.x, area.y, area.width, area.height, false, nullptr));
  for (int y = area.y; y < area.y + area.height; ++y) {
    geometry_.expandRow(picture, y, area.x, area.width, row_.data());
    check(EGifPutLine(gif_, row_.data(), area.width));
  }
}

void GifRecorder::finish(std::int64_t time, const std::vector<std::string>&) {
  // A last picture that rounds to no time at all never shows; a GIF needs one image though.
  const std::int64_t delay = centiseconds(time) - heldStart_;
  if (holding_ && (delay > 0 || !wroteAny_)) writeHeld(delay);
  holding_ = false;
  close();
}

void GifRecorder::close() {
  int error = 0;
  GifFileType* gif = gif_;
  // Given up before the call, which frees the handle: the destructor must not close it again if
  // failToWrite() throws.
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) == GIF_ERROR) {
    failToWrite(name_, writeError_.empty() ? gifError(error) : writeError_);
  }
  // Closing the GIF adds its last bytes to buffer_, so the final flush has to follow it.
  if (!flush()) failToWrite(name_, writeError_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) failToWrite(name_);
}

}  // namespace vemu::capture
