#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/capture/recorder.h"
#include "platform/video/video_encoder.h"

namespace vemu::capture {

// One text on the screen, from when it shows to when it goes (nanoseconds of the part).
using Cue = video::Cue;

// The words of the run as they show, as cues: every text the intro prints that has
// two letters or more (the wallpaper's characters and the drawings in block characters have
// fewer), from the first picture that shows it, in its glyphs in the 8 x 8 cells of the text
// console wherever scrolling has taken it, to the first that does not; and the title word, once
// its last stroke is drawn, until most of its strokes are gone. A text that comes back at the
// same place within half a second (a caption glowing, a word flashing, a line whose highlight
// runs along it) is one cue, read in its plainest form: the most small letters.
// The one place that makes cues: the transcript and the videos' subtitles are its cues.
class CueFinder : public Recorder {
 public:
  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  bool wantsOperations() const override { return true; }
  void operation(const Operation& operation, std::int64_t time) override;
  void waitStarts(const WaitStart& wait) override;
  // Ends the cues that still show at `time`, the end of the part, and puts them in the order
  // they start.
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return nullptr; }

  // The cues so far: after finish, in the order they start.
  const std::vector<Cue>& cues() const { return cues_; }

 private:
  // A text the intro printed, and where it shows now, if it does.
  struct Watched {
    std::string text;  // without the spaces around it
    std::vector<std::uint64_t> glyphs;
    int cell = -1;        // row * 40 + column of its first character while it shows
    std::size_t cue = 0;  // the cue it shows in
  };

  void look(const Picture& picture, std::int64_t time);
  void show(Watched& watched, int cell, std::int64_t time);
  void lookAtTitle(const Picture& picture, std::int64_t time);

  std::vector<Watched> watched_;
  std::vector<Cue> cues_;
  std::vector<int> cueCells_;  // where each cue's text showed
  std::optional<Picture> last_;

  // The title: strokes drawn since the last wait; once drawn, its stroke pixels.
  bool strokesDrawn_ = false;
  bool titleDrawing_ = false;
  bool titleDone_ = false;
  Picture titleBefore_;  // the picture before the first stroke
  std::vector<std::pair<std::size_t, std::uint8_t>> titlePixels_;
  std::optional<std::int64_t> titleStart_;
};

// The cues of the part of the run that the options record, found by a run of the intro of its
// own on the virtual host (a tenth of a second), before the capture's run: so a video can carry
// each cue from its start, interleaved with the frames.
std::vector<Cue> partCues(const CaptureOptions& options);

}  // namespace vemu::capture
