#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/json.h"
#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/picture/image_geometry.h"

namespace vemu::capture {

// The visible page at the start of every wait as DIR/wait-NNNNN.png, enlarged as the frames are,
// and DIR/stills.json with each wait's index, scene, limit, iterations and time.
class StillsRecorder : public Recorder {
 public:
  explicit StillsRecorder(const std::string& directory, ImageGeometry geometry = ImageGeometry());

  void waitStarts(const WaitStart& wait) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }

 private:
  struct Entry {
    int index;
    int scene;  // its name is known once the scene has ended
    float limit;
    std::uint64_t iterations;
    std::int64_t time;
  };

  StagedPath staged_;
  ImageGeometry geometry_;
  std::vector<Entry> entries_;
};

// All eight pages at the end of the start-up and of every scene as DIR/NN-SCENE/page-K.png,
// and DIR/scenes.json with the time and the screen state at each end.
class ScenePagesRecorder : public Recorder {
 public:
  explicit ScenePagesRecorder(const std::string& directory);

  void sceneEnds(const SceneEnd& end) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }

 private:
  StagedPath staged_;
  Json entries_ = Json::array();
};

// The 256 glyphs of the font as a 128 x 128 picture, 16 to a row in code order, set pixels
// colour 15 on colour 0; to a file or to standard output ("-").
class FontSheetRecorder : public Recorder {
 public:
  // A FIFO's wait for its reader is told on `terminal`, when there is one.
  explicit FontSheetRecorder(const std::string& path, std::FILE* terminal = nullptr);
  ~FontSheetRecorder() override;
  FontSheetRecorder(const FontSheetRecorder&) = delete;
  FontSheetRecorder& operator=(const FontSheetRecorder&) = delete;

  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return staged_ ? &*staged_ : nullptr; }

 private:
  std::optional<StagedPath> staged_;  // none for standard output
  int standardOutput_ = -1;
};

// The font sheet's pixels, row by row.
std::vector<std::uint8_t> fontSheetPixels();
constexpr int fontSheetSize = 128;

}  // namespace vemu::capture
