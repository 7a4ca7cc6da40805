#include "platform/capture/flash_recorder.h"

#include <fstream>

#include "platform/capture/json.h"
#include "platform/output_error/output_error.h"

namespace vemu::capture {

namespace {

int percentOfField(int area) {
  return (area * 100 + flash::fieldWidth * flash::fieldHeight / 2) /
         (flash::fieldWidth * flash::fieldHeight);
}

Json geometry() {
  return {{"screen", "the 4:3 picture filling 1024 x 768"},
          {"field", "341 x 256 screen pixels: 10 degrees of view"},
          {"fieldInPicturePixels", {flash::fieldWidth, flash::fieldHeight}},
          {"countedAreaInPicturePixels", flash::countedArea},
          {"allowedFlashesInOneSecond", flash::allowedFlashes}};
}

}  // namespace

FlashReportRecorder::FlashReportRecorder(const std::string& path)
    : staged_(StagedPath::Kind::file, path) {}

void FlashReportRecorder::picture(const Picture& picture, std::int64_t time, bool changed) {
  // An unchanged picture changes no pixel's state; it only lets time pass.
  if (changed || !started_) analyser_->add(picture, time);
  started_ = true;
}

void FlashReportRecorder::finish(std::int64_t time, const std::vector<std::string>&) {
  const flash::FlashReport report = analyser_->report(time);
  Json seconds = Json::array();
  for (const flash::FlashSecond& s : report.seconds) {
    seconds.push_back({{"second", s.second},
                       {"generalFlashes", s.generalFlashes},
                       {"generalArea", s.generalArea},
                       {"generalAreaPercentOfField", percentOfField(s.generalArea)},
                       {"redFlashes", s.redFlashes},
                       {"redArea", s.redArea},
                       {"redAreaPercentOfField", percentOfField(s.redArea)}});
  }
  const Json document = {{"passes", report.passes()},
                         {"mostGeneralFlashesInOneSecond", report.mostGeneral},
                         {"mostGeneralFlashesFrom", exactSeconds(report.mostGeneralAt)},
                         {"mostRedFlashesInOneSecond", report.mostRed},
                         {"mostRedFlashesFrom", exactSeconds(report.mostRedAt)},
                         {"geometry", geometry()},
                         {"seconds", seconds}};
  std::ofstream out(staged_.path());
  out << document.dump(2) << '\n';
  out.close();
  if (!out) failToWrite(staged_.finalPath());
  summary_ = staged_.finalPath() + ": " + (report.passes() ? "passes" : "fails") + ", at most " +
             std::to_string(report.mostGeneral) + " general and " + std::to_string(report.mostRed) +
             " red flashes in any one second";
}

}  // namespace vemu::capture
