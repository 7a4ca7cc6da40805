#include "platform/capture/cue_finder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>

#include "driver/intro.h"
#include "platform/capture/capture_host.h"
#include "platform/moments/scene_table.h"
#include "screen/errors.h"
#include "screen/font.h"

namespace vemu::capture {

namespace {

constexpr int columns = Picture::width / 8, rows = Picture::height / 8;
constexpr std::int64_t mergeGap = 500'000'000;
// The word the strokes of the opening titles draw.
constexpr const char* titleWord = "VEMU!";
constexpr const char* titleScene = "opening-titles";

// A cell's eight rows of eight pixels, lit or not, as one number; a glyph's the same way.
using CellBits = std::uint64_t;

CellBits glyphBits(std::uint8_t code) {
  CellBits bits = 0;
  for (const std::uint8_t row : glyphFor(code)) bits = bits << 8 | row;
  return bits;
}

std::array<CellBits, columns * rows> cellsOf(const Picture& picture) {
  std::array<CellBits, columns * rows> cells{};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      CellBits bits = 0;
      for (int y = 0; y < 8; ++y) {
        const std::uint8_t* p = picture.row(r * 8 + y) + c * 8;
        for (int x = 0; x < 8; ++x) bits = bits << 1 | (p[x] != 0);
      }
      cells[std::size_t(r * columns + c)] = bits;
    }
  }
  return cells;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

int letters(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  }));
}

int smallLetters(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
  }));
}

// Where the glyphs show on the screen, in one row with blank cells or the edge either side (so
// that "BY" is not found in "BY DoRFIN"): the first cell of the first place, or -1.
int find(const std::array<CellBits, columns * rows>& cells, const std::vector<CellBits>& glyphs) {
  const int length = static_cast<int>(glyphs.size());
  for (int r = 0; r < rows; ++r) {
    const CellBits* row = &cells[std::size_t(r * columns)];
    for (int c = 0; c + length <= columns; ++c) {
      if (!std::equal(glyphs.begin(), glyphs.end(), row + c)) continue;
      const bool alone =
          (c == 0 || row[c - 1] == 0) && (c + length == columns || row[c + length] == 0);
      if (alone) return r * columns + c;
    }
  }
  return -1;
}

// The words of a text: its printable ASCII, the box and block characters around them left out.
std::string words(const std::string& text) {
  std::string kept;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    kept += u >= 0x20 && u < 0x7F ? c : ' ';
  }
  return trimmed(kept);
}

// The same line with a highlight moved along it: as long, and at most two characters apart.
bool sameLine(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return differ <= 2;
}

}  // namespace

void CueFinder::operation(const Operation& operation, std::int64_t) {
  if (operation.name == "drawStrokes") {
    if (!titleDone_ && !titleDrawing_ && last_) {
      titleDrawing_ = true;
      titleBefore_ = *last_;
    }
    strokesDrawn_ = true;
    return;
  }
  if (operation.name != "printText" && operation.name != "printLine") return;
  const std::string text = trimmed(operation.text);
  if (letters(words(text)) < 2 || text.size() > std::size_t{columns}) return;
  const bool known = std::any_of(watched_.begin(), watched_.end(),
                                 [&](const Watched& w) { return w.text == text; });
  if (known) return;
  Watched w;
  w.text = text;
  for (const char c : text) w.glyphs.push_back(glyphBits(static_cast<std::uint8_t>(c)));
  watched_.push_back(std::move(w));
}

void CueFinder::waitStarts(const WaitStart& wait) {
  if (!strokesDrawn_) return;
  strokesDrawn_ = false;
  const auto& names = sceneNames();
  const bool inTitles =
      std::size_t(wait.scene) < names.size() && names[std::size_t(wait.scene)] == titleScene;
  if (titleDone_ || !titleDrawing_ || !inTitles) return;
  // What the strokes have drawn so far, as the wait after them starts.
  Display::Frame frame;
  wait.display.snapshot(frame);
  Picture drawn;
  showFrame(frame, 0, drawn);
  titlePixels_.clear();
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
    if (drawn.pixels[i] != titleBefore_.pixels[i]) titlePixels_.push_back({i, drawn.pixels[i]});
  }
  titleStart_ = wait.time;
}

void CueFinder::picture(const Picture& picture, std::int64_t time, bool changed) {
  if (!changed && last_) return;
  last_ = picture;
  lookAtTitle(picture, time);
  look(picture, time);
}

void CueFinder::lookAtTitle(const Picture& picture, std::int64_t time) {
  if (titleDone_ || !titleStart_ || time < *titleStart_ || titlePixels_.empty()) return;
  const auto present = std::count_if(titlePixels_.begin(), titlePixels_.end(), [&](const auto& p) {
    return picture.pixels[p.first] == p.second;
  });
  if (2 * std::size_t(present) >= titlePixels_.size()) return;
  cues_.push_back({titleWord, *titleStart_, time});
  cueCells_.push_back(-1);
  titleDone_ = true;
}

void CueFinder::look(const Picture& picture, std::int64_t time) {
  const auto cells = cellsOf(picture);
  std::vector<int> found;
  for (const Watched& w : watched_) found.push_back(find(cells, w.glyphs));
  // A text found inside a longer one that shows ("BY" in "BY DoRFIN") is that one's part.
  const auto inside = [&](std::size_t i) {
    for (std::size_t j = 0; j < watched_.size(); ++j) {
      if (j == i || found[j] < 0 || watched_[j].glyphs.size() <= watched_[i].glyphs.size())
        continue;
      const int end = found[j] + static_cast<int>(watched_[j].glyphs.size());
      if (found[i] >= found[j] && found[i] < end) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    Watched& w = watched_[i];
    const int cell = found[i] >= 0 && !inside(i) ? found[i] : -1;
    if (cell == w.cell) continue;
    if (w.cell >= 0) cues_[w.cue].end = time;
    w.cell = cell;
    if (cell >= 0) show(w, cell, time);
  }
}

void CueFinder::show(Watched& w, int cell, std::int64_t time) {
  // Back at the same place soon after a cue there ended: the same cue goes on.
  for (std::size_t i = cues_.size(); i-- > 0;) {
    Cue& cue = cues_[i];
    if (cueCells_[i] != cell || !sameLine(cue.text, words(w.text))) continue;
    if (cue.end >= 0 && time - cue.end > mergeGap) break;
    if (smallLetters(words(w.text)) > smallLetters(cue.text)) cue.text = words(w.text);
    cue.end = -1;
    w.cue = i;
    return;
  }
  cues_.push_back({words(w.text), time, -1});
  cueCells_.push_back(cell);
  w.cue = cues_.size() - 1;
}

void CueFinder::finish(std::int64_t time, const std::vector<std::string>&) {
  for (Watched& w : watched_) {
    if (w.cell >= 0) cues_[w.cue].end = time;
    w.cell = -1;
  }
  if (!titleDone_ && titleStart_) {
    cues_.push_back({titleWord, *titleStart_, time});
    cueCells_.push_back(-1);
    titleDone_ = true;
  }
  std::stable_sort(cues_.begin(), cues_.end(),
                   [](const Cue& a, const Cue& b) { return a.start < b.start; });
}

std::vector<Cue> partCues(const CaptureOptions& options) {
  CueFinder finder;
  const std::atomic<int> never{0};
  CaptureHost host(options.host, {&finder}, never, nullptr, recordedPart(options));
  Intro intro(host, &host);
  try {
    host.begin();
    intro.run();
  } catch (const ProgramEnd&) {
    // The capture's own run meets the same end and says why.
  }
  finder.finish(host.recorded(), host.scenes());
  return finder.cues();
}

}  // namespace vemu::capture
