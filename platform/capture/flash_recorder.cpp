/*
 * Measures the flashes in a recorded run as a viewer would see them and writes the findings as a
 * JSON report. Each picture goes straight to the ViewedRun, which does the measuring; finish asks
 * it for the report at the end time, and the helper functions turn that report, the viewing and
 * the fixed criteria into sections of one document. The same Viewing sets up the measurement and
 * is described in the report, so the two must not drift apart.
 */
#include "platform/capture/flash_recorder.h"

#include <cmath>
#include <fstream>

#include "platform/capture/json.h"
#include "platform/output_error/output_error.h"

namespace vemu::capture {

namespace {

// Half the field is added before the integer division, so the result is rounded to the nearest
// whole percent instead of down; an area equal to the field gives 100.
int percentOfField(int area) {
  return (area * 100 + flash::fieldWidth * flash::fieldHeight / 2) /
         (flash::fieldWidth * flash::fieldHeight);
}

// Takes a share from 0 to 1 and keeps one decimal: 0.1234 becomes 123.4, rounds to 123 and gives
// 12.3.
double percent(double share) {
  return std::round(share * 1000) / 10;
}

// The note on times matters to a reader of the report: at speed 0.25, ten seconds of the run fill
// forty of the viewer's.
Json viewing(const flash::Viewing& v) {
  return {{"speed", v.speed},
          {"look", std::string(lookName(v.look))},
          {"displayRefreshesPerSecond", v.displayHz},
          {"times", "seconds of the viewer's clock: the run's own divided by the speed"}};
}

// The thresholds here are plain text, not read from the code that measures, so a change to the
// measurement has to be made in these words too. Only the last entry depends on the viewing.
Json light(const flash::Viewing& v) {
  return {
      {"luminanceModel",
       "relative luminance of linear-light sRGB: 0.2126 R + 0.7152 G + 0.0722 B, each channel "
       "linearised by the sRGB curve"},
      {"generalFlash",
       "a pair of opposite changes of relative luminance of at least 0.1 each, the darker "
       "state below 0.8"},
      {"redFlash",
       "a pair of opposite changes of more than 20 in (R - G - B) x 320, negatives as 0, in "
       "the same linear channels, one state a saturated red: R / (R + G + B) at least 0.8"},
      {"lookLight", v.look == Look::crt ? "the crt look drawn at 640 x 600 without its mask, each "
                                          "picture pixel's 2 x 3 cell averaged in linear light"
                                        : "each picture pixel's colour"}};
}

// Unlike the screen and distance, which are fixed words, the field, the counted area and the
// allowed flashes come from the flash constants and follow them when they change.
Json geometry() {
  return {{"display", "the 4:3 picture filling a screen of 1024 x 768 pixels"},
          {"viewing", "at the distance where 341 x 256 screen pixels make a 10-degree field"},
          {"fieldInPicturePixels", {flash::fieldWidth, flash::fieldHeight}},
          {"countedAreaInPicturePixels", flash::countedArea},
          {"allowedFlashesInOneSecond", flash::allowedFlashes}};
}

// One row for each second in the report, in the report's order. Areas are given both as counts and
// as whole percents of the field, while the last value is a share of the picture to one decimal.
Json seconds(const flash::FlashReport& report) {
  Json all = Json::array();
  for (const flash::FlashSecond& s : report.seconds) {
    all.push_back({{"second", s.second},
                   {"generalFlashes", s.generalFlashes},
                   {"generalArea", s.generalArea},
                   {"generalAreaPercentOfField", percentOfField(s.generalArea)},
                   {"redFlashes", s.redFlashes},
                   {"redArea", s.redArea},
                   {"redAreaPercentOfField", percentOfField(s.redArea)},
                   {"mostChangesOfOnePixelInOneSecond", s.mostPixelChanges},
                   {"percentOfPictureOverThreeFlashes", percent(s.pixelsOverLimit)}});
  }
  return all;
}

// An empty array, not a missing key, when no stripes were found.
Json patterns(const flash::FlashReport& report) {
  Json all = Json::array();
  for (const flash::Pattern& p : report.patterns) {
    all.push_back({{"from", exactSeconds(p.start)},
                   {"to", exactSeconds(p.end)},
                   {"percentOfPicture", percent(p.share)}});
  }
  return all;
}

}  // namespace

// The viewing is copied into the recorder as well as given to the run, because finish needs it
// again for the document and the summary.
FlashReportRecorder::FlashReportRecorder(const std::string& path, flash::Viewing viewing)
    : staged_(StagedPath::Kind::file, path),
      viewing_(viewing),
      run_(std::make_unique<flash::ViewedRun>(viewing)) {}

// Unchanged pictures are passed on too, with their flag, so the run gets the time of each one.
void FlashReportRecorder::picture(const Picture& picture, std::int64_t time, bool changed) {
  run_->picture(picture, time, changed);
}

void FlashReportRecorder::finish(std::int64_t time, const std::vector<std::string>&) {
  const flash::FlashReport report = run_->report(time);
  // The limit of six changes named below is three flashes of two opposite changes each.
  const Json document = {
      {"passes", report.passes()},
      {"mostGeneralFlashesInOneSecond", report.mostGeneral},
      {"mostGeneralFlashesFrom", exactSeconds(report.mostGeneralAt)},
      {"mostRedFlashesInOneSecond", report.mostRed},
      {"mostRedFlashesFrom", exactSeconds(report.mostRedAt)},
      {"viewing", viewing(viewing_)},
      {"light", light(viewing_)},
      {"geometry", geometry()},
      {"pixelChanges",
       "per second: the most counted changes (general or red) one pixel made in the second "
       "before any moment, and the largest share of the picture whose pixels each made more "
       "than six, the changes of three flashes, whatever their area"},
      {"stripes",
       "regular light and dark bars, at least five pairs along a row or a column, each edge a "
       "change of luminance of at least 0.1 with the darker side below 0.8, standing more than "
       "0.5 s on more than a quarter of the picture"},
      {"patterns", patterns(report)},
      {"seconds", seconds(report)}};
  std::ofstream out(staged_.path());
  out << document.dump(2) << '\n';
  out.close();
  // The text went to the staged path, but the error names the final one, which is the path the
  // user knows.
  if (!out) failToWrite(staged_.finalPath());
  char speed[32];
  // %g drops needless zeros: 1 gives "1x" and 0.25 gives "0.25x".
  std::snprintf(speed, sizeof speed, "%gx", viewing_.speed);
  // Set only once the file is written. A report that fails is still a finished output: the verdict
  // is told here and in the document, and raises no error.
  summary_ = staged_.finalPath() + ": " + (report.passes() ? "passes" : "fails") + " at " + speed +
             " in the " + std::string(lookName(viewing_.look)) + " look, at most " +
             std::to_string(report.mostGeneral) + " general and " + std::to_string(report.mostRed) +
             " red flashes in any one second, " + std::to_string(report.patterns.size()) +
             " standing stripe patterns";
}

}  // namespace vemu::capture
