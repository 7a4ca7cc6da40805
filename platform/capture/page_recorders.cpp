/*
 * Writes a run's pages and the font as indexed PNGs. The two directory recorders write each
 * picture as its event arrives and collect a record of it in memory; finish turns those records
 * into the JSON list, so it has to come after the last event. The font sheet takes nothing from
 * the run: its constructor only claims the destination, and finish draws and writes the sheet.
 */
#include "platform/capture/page_recorders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/output_error/output_error.h"
#include "platform/png/png_writer.h"
#include "screen/font.h"

namespace vemu::capture {

namespace {

// A page as NAME inside the staged directory.
void writePage(const StagedPath& staged, const std::string& name, const Display::Page& page) {
  writeIndexedPng(
      staged.inside(name), Display::width, Display::height,
      [&](int y) { return page.data() + y * Display::width; }, staged.shownInside(name));
}

// A number outside the list gives an empty name instead of a read past the end; a negative one
// becomes a huge size_t in the cast and fails the same test.
std::string sceneName(const std::vector<std::string>& scenes, int scene) {
  const auto i = static_cast<std::size_t>(scene);
  return i < scenes.size() ? scenes[i] : std::string();
}

}  // namespace

StillsRecorder::StillsRecorder(const std::string& directory, ImageGeometry geometry)
    : staged_(StagedPath::Kind::directory, directory), geometry_(std::move(geometry)) {}

void StillsRecorder::waitStarts(const WaitStart& wait) {
  char name[32];
  std::snprintf(name, sizeof name, "wait-%05d.png", wait.index);
  Picture page;
  // The page goes in as the display holds it, without showFrame, so neither the text cursor nor
  // the colour that 0 shows is put in.
  page.pixels = wait.display.page(wait.display.visiblePage());
  ScaledRows rows(page, geometry_);
  writeIndexedPng(
      staged_.inside(name), geometry_.width(), geometry_.height(), [&](int y) { return rows(y); },
      staged_.shownInside(name));
  entries_.push_back({wait.index, wait.scene, wait.limit, wait.iterations, wait.time});
}

void StillsRecorder::finish(std::int64_t, const std::vector<std::string>& scenes) {
  Json manifest = Json::array();
  for (const Entry& e : entries_) {
    manifest.push_back({{"index", e.index},
                        {"scene", sceneName(scenes, e.scene)},
                        {"limit", e.limit},
                        {"iterations", e.iterations},
                        {"time", e.time}});
  }
  writeJsonArray(staged_.inside("stills.json"), manifest, staged_.shownInside("stills.json"),
                 {"time"});
}

ScenePagesRecorder::ScenePagesRecorder(const std::string& directory)
    : staged_(StagedPath::Kind::directory, directory) {}

void ScenePagesRecorder::sceneEnds(const SceneEnd& end) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d-", end.scene);
  const std::string directory = number + std::string(end.name);
  // The directory has to exist before the pages go into it. One that is already there, as when the
  // same number and name end twice, makes mkdir fail and ends in an error.
  if (::mkdir(staged_.inside(directory).c_str(), 0777) != 0) {
    failToWrite(staged_.shownInside(directory));
  }
  for (int k = 0; k < Display::pageCount; ++k) {
    writePage(staged_, directory + "/page-" + std::to_string(k) + ".png", end.display.page(k));
  }
  const ScreenState& s = end.state;
  entries_.push_back({{"scene", end.name},
                      {"time", end.time},
                      {"activePage", s.activePage},
                      {"visiblePage", end.display.visiblePage()},
                      {"cursorRow", s.cursor.row},
                      {"cursorColumn", s.cursor.column},
                      {"foregroundColor", s.foregroundColor},
                      {"penX", int{s.penX}},
                      {"penY", int{s.penY}},
                      {"penColor", s.penColor}});
}

void ScenePagesRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  writeJsonArray(staged_.inside("scenes.json"), entries_, staged_.shownInside("scenes.json"),
                 {"time"});
}

std::vector<std::uint8_t> fontSheetPixels() {
  constexpr int perRow = 16;
  constexpr int cell = 8;
  std::vector<std::uint8_t> pixels(fontSheetSize * fontSheetSize, 0);
  for (int code = 0; code < 256; ++code) {
    const Glyph& glyph = glyphFor(static_cast<std::uint8_t>(code));
    // Code 65 lands in column 1 of row 4, so its cell starts at left 8, top 32.
    const int left = code % perRow * cell, top = code / perRow * cell;
    for (int y = 0; y < cell; ++y) {
      for (int x = 0; x < cell; ++x) {
        // Bit 7 of a glyph byte is its leftmost pixel: 0x81 sets x 0 and x 7.
        if (!(glyph[static_cast<std::size_t>(y)] & (0x80 >> x))) continue;
        pixels[static_cast<std::size_t>((top + y) * fontSheetSize + left + x)] = 15;
      }
    }
  }
  return pixels;
}

FontSheetRecorder::FontSheetRecorder(const std::string& path, std::FILE* terminal) {
  if (isStandardOutput(path)) {
    // A duplicate of the descriptor, owned here until finish or the destructor closes it. A
    // terminal is refused now, not at the end of the run.
    standardOutput_ = openStandardOutput("a PNG");
  } else {
    staged_.emplace(StagedPath::Kind::file, path, terminal);
  }
}

FontSheetRecorder::~FontSheetRecorder() {
  if (standardOutput_ >= 0) ::close(standardOutput_);
}

void FontSheetRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  const std::vector<std::uint8_t> pixels = fontSheetPixels();
  const RowSource rows = [&](int y) { return pixels.data() + y * fontSheetSize; };
  if (staged_) {
    writeIndexedPng(staged_->path(), fontSheetSize, fontSheetSize, rows, staged_->finalPath());
    return;
  }
  // Ownership moves out of the member, so the destructor cannot close a number that fclose has
  // already released and that may be in use again.
  const int fd = std::exchange(standardOutput_, -1);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    failToWrite(standardOutputName);
  }
  try {
    writeIndexedPng(file, standardOutputName, fontSheetSize, fontSheetSize, rows);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  // fclose flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(file) != 0) failToWrite(standardOutputName);
}

}  // namespace vemu::capture
