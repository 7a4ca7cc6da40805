/*
 * Checks how subtitle cues are prepared for the video formats: overlapping cues are cut into
 * stretches that follow one another, text is escaped for WebVTT, and an MP4 without a subtitle
 * track is reported as such. The first two work on values in memory; the last writes a small file
 * to the test directory and removes it.
 */
#include "platform/video/subtitles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace vemu::video {

// GoogleTest finds this by argument-dependent lookup, which does not look into the unnamed
// namespace below; moved there, failures would no longer show cues readably.
void PrintTo(const Cue& cue, std::ostream* out) {
  *out << "{\"" << cue.text << "\", " << cue.start << ", " << cue.end << "}";
}

namespace {

// MP4's timed text cannot overlap: the cues become the stretches of the same lines.
TEST(Subtitles, OverlappingCuesBecomeTheStretchesOfTheSameLines) {
  struct Case {
    const char* name;
    std::vector<Cue> cues;
    std::vector<Cue> shown;
  };
  // Each start or end of a cue cuts the time: a at 0 to 30 with b at 10 to 20 gives a, then a and
  // b on two lines, then a again. A gap yields no stretch.
  const std::vector<Case> cases = {
      {"apart, with a gap", {{"a", 0, 10}, {"b", 20, 30}}, {{"a", 0, 10}, {"b", 20, 30}}},
      {"one after the other", {{"a", 0, 10}, {"b", 10, 30}}, {{"a", 0, 10}, {"b", 10, 30}}},
      {"one starting while another shows, both ending together",
       {{"to", 0, 30}, {"Pemko", 10, 30}, {"Dorfin", 20, 30}},
       {{"to", 0, 10}, {"to\nPemko", 10, 20}, {"to\nPemko\nDorfin", 20, 30}}},
      {"one inside another",
       {{"a", 0, 30}, {"b", 10, 20}},
       {{"a", 0, 10}, {"a\nb", 10, 20}, {"a", 20, 30}}},
      {"the same text again at once is one stretch", {{"a", 0, 10}, {"a", 10, 20}}, {{"a", 0, 20}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(screenfuls(c.cues), c.shown) << c.name;
}

TEST(Subtitles, WebVttTextEscapesItsMarkup) {
  EXPECT_EQ(webVttText("A & B <i>"), "A &amp; B &lt;i&gt;");
  EXPECT_EQ(webVttText("+ other kalmiveroat's"), "+ other kalmiveroat's");
}

TEST(Subtitles, AFileWithoutASubtitleTrackIsNotMarked) {
  const std::string path = ::testing::TempDir() + "/no-subtitles.mp4";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // ftyp, then a moov holding only an mvhd-sized box of zeros.
    const unsigned char bytes[] = {0,   0,   0, 16, 'f', 't', 'y', 'p', 'i', 's', 'o',
                                   'm', 0,   0, 0,  0,   0,   0,   0,   16,  'm', 'o',
                                   'o', 'v', 0, 0,  0,   8,   'm', 'v', 'h', 'd'};
    // The file must be closed before the call below, or the bytes might still sit in the stream's
    // buffer.
    std::fwrite(bytes, 1, sizeof bytes, file);
    std::fclose(file);
  }
  EXPECT_FALSE(disableMp4Subtitles(path));
  EXPECT_FALSE(disableMp4Subtitles(path + ".missing"));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vemu::video
