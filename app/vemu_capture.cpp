// vemu-capture: runs the intro on the virtual host, faster than real time and the same every
// time, and records it as a GIF, PNG frames, raw video, stills, scene pages or the font sheet.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/capture_options/capture_options.h"
#include "app/program/command_line.h"
#include "app/program/stop_signals.h"
#include "platform/capture/capture.h"
#include "version.h"

namespace {

void catchSignals() {
  vemu::catchStopSignals();
  // A reader that goes away (ffmpeg quitting) is a write error to report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
}

void reportRun(const vemu::capture::CaptureOptions& options, std::int64_t duration) {
  if (options.anyOutput()) return;
  std::fprintf(stderr, "vemu-capture: no output asked for; the intro ran to its end in %.2f s\n",
               static_cast<double>(duration) / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  using vemu::capture::ParsedArguments;
  const ParsedArguments parsed =
      vemu::capture::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.action) {
    case ParsedArguments::Action::help:
      std::cout << vemu::capture::usage();
      return 0;
    case ParsedArguments::Action::version:
      std::cout << "vemu-capture " << VEMU_VERSION << '\n' << VEMU_COPYRIGHT_NOTICE;
      return 0;
    case ParsedArguments::Action::fail:
      return vemu::refuseArguments("vemu-capture", parsed.error, vemu::capture::usage());
    case ParsedArguments::Action::capture:
      break;
  }
  catchSignals();
  std::FILE* progress = ::isatty(STDERR_FILENO) ? stderr : nullptr;
  const auto result = vemu::capture::runCapture(parsed.options, vemu::stopSignal(), progress);
  if (!result.message.empty()) std::cerr << "vemu-capture: " << result.message << '\n';
  if (result.status == 0) reportRun(parsed.options, result.duration);
  // On a terminal, under the progress bar: what was written.
  if (progress) {
    for (const std::string& line : result.written)
      std::cerr << "vemu-capture: wrote " << line << '\n';
  }
  return result.status;
}
