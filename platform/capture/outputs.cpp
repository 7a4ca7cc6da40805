/*
 * Holds the table of a capture's outputs. A row ties an option to its argument's name, the kind of
 * destination, the field of CaptureOptions that keeps the path, a help text, a check and a
 * function that makes the recorder. The check returns a message, or an empty string to accept, and
 * has to come first, as the makers build from the options without checking them again. outputs()
 * hands out the rows, and destinationNeeds() words what a kind of destination wants.
 */
#include "platform/capture/outputs.h"

#include <array>

#include "platform/capture/chapters.h"
#include "platform/capture/cue_finder.h"
#include "platform/capture/flash_recorder.h"
#include "platform/capture/frame_recorders.h"
#include "platform/capture/gif_recorder.h"
#include "platform/capture/page_recorders.h"
#include "platform/capture/poster_recorder.h"
#include "platform/capture/transcript_recorder.h"
#include "platform/capture/video_recorder.h"
#include "platform/video/video_encoder.h"

namespace vemu::capture {

namespace {

std::string nothingWrong(const CaptureOptions&) {
  return {};
}

// The size --scale and --aspect ask for, as they stand. --video and --upload do not use it: one
// has defaults of its own, the other a fixed size.
ImageGeometry frameGeometry(const CaptureOptions& o) {
  return ImageGeometry(o.scale, o.aspect);
}

std::string checkGif(const CaptureOptions& o) {
  // At 100 Hz a refresh lasts exactly one hundredth. At 120 Hz the starts at 25 and 33.3 ms would
  // both round to 3, leaving the first a delay of 0.
  if (o.host.refreshHz > GifRecorder::maxRefreshHz) {
    return "--gif counts hundredths of a second: it needs --refresh-hz of at most " +
           std::to_string(GifRecorder::maxRefreshHz);
  }
  // GifRecorder takes no look and writes the 16 standard colours, so another look has to be
  // refused here rather than dropped unseen.
  if (o.look != Look::sharp) {
    const std::string look(lookName(o.look));
    return "--gif cannot have --look " + look + ": a GIF holds 256 colours, and the " + look +
           " look has thousands; use --png-frames or --raw with it";
  }
  return {};
}

std::string checkVideo(const CaptureOptions& o) {
  const auto kind = video::videoKindFor(o.video);
  if (!kind) return "--video makes .mp4 (H.264), .webm (VP9) or .mkv (lossless), not " + o.video;
  // True when exactly one of the two holds: .mp4 with --lossless gets the first message, .mkv
  // without it the second.
  if ((*kind == video::VideoKind::mkv) != o.lossless) {
    return o.lossless ? "--lossless video is a .mkv file, not " + o.video
                      : "a .mkv video is lossless: give --lossless too";
  }
  return {};
}

std::string checkUpload(const CaptureOptions& o) {
  // No kind at all compares unequal to mp4 too, so an unknown extension gets the same message.
  if (video::videoKindFor(o.upload) != video::VideoKind::mp4) {
    return "--upload makes an .mp4 file, not " + o.upload;
  }
  // Without lookGiven a look that is not sharp passes, since the maker uses Look::sharp whatever
  // o.look says.
  if (o.lookGiven && o.look != Look::sharp) {
    return "--upload is sharp pixels, whose colours survive a site's re-encoding: not --look crt";
  }
  return {};
}

// 3200 x 2400: every picture pixel a block of 10 x 12, even both ways, so that each 2 x 2 block
// of 4:2:0 chroma lies inside one pixel and keeps its one colour.
constexpr int uploadScale = 10;

// A maker captures nothing and takes what it needs from RecorderSetup, so one static table serves
// every run. Its return type is stated because make_unique() gives a pointer to the derived class.
const std::array table{
    Output{"--gif", "FILE", Destination::stream, &CaptureOptions::gif,
           "an animated GIF of what the window shows, refresh by refresh", checkGif,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             return std::make_unique<GifRecorder>(s.options.gif, frameGeometry(s.options),
                                                  s.terminal);
           }},
    Output{"--png-frames", "DIR", Destination::directory, &CaptureOptions::pngFrames,
           "every distinct frame as DIR/frame-NNNNN.png, and DIR/frames.json\n"
           "(index, file, start and duration in seconds)",
           nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             const CaptureOptions& o = s.options;
             // The look is only a request: PngFrameRecorder settles it against the frame size and
             // writes indexed frames where lookFor() answers sharp.
             return std::make_unique<PngFrameRecorder>(o.pngFrames, frameGeometry(o), o.look,
                                                       o.frameMask());
           }},
    Output{"--raw", "FILE", Destination::stream, &CaptureOptions::raw,
           "every refresh as raw RGB24 frames at the refresh rate", nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             const CaptureOptions& o = s.options;
             // RawRecorder keeps a reference to stopSignal, so the flag behind the setup must
             // outlive the recorder.
             return std::make_unique<RawRecorder>(o.raw, frameGeometry(o), s.stopSignal, s.terminal,
                                                  o.look, o.frameMask());
           }},
    Output{"--stills", "DIR", Destination::directory, &CaptureOptions::stills,
           "the visible page at the start of every wait as DIR/wait-NNNNN.png, and\n"
           "DIR/stills.json (index, scene, limit, iterations, time)",
           nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             return std::make_unique<StillsRecorder>(s.options.stills, frameGeometry(s.options));
           }},
    Output{"--scene-pages", "DIR", Destination::directory, &CaptureOptions::scenePages,
           "the eight pages at the end of the start-up and of every scene as\n"
           "DIR/NN-SCENE/page-K.png, and DIR/scenes.json with the screen state",
           nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             // Without a geometry, --scale and --aspect have no effect on these pages.
             return std::make_unique<ScenePagesRecorder>(s.options.scenePages);
           }},
    Output{"--font-sheet", "FILE", Destination::stream, &CaptureOptions::fontSheet,
           "the 256 glyphs as a 128 x 128 picture, 16 to a row", nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             // 256 glyphs at 16 to a row make 16 rows, so each glyph has 8 x 8 of the 128 x 128
             // pixels.
             return std::make_unique<FontSheetRecorder>(s.options.fontSheet, s.terminal);
           }},
    Output{"--video", "FILE", Destination::file, &CaptureOptions::video,
           "every refresh as one frame of a video at the refresh rate, by the\n"
           "extension: .mp4 (H.264 High 4:2:0), .webm (VP9 4:2:0) or, with\n"
           "--lossless, .mkv (RGB, exactly the frames' pixels); 4:3 at 1600 x 1200\n"
           "unless --scale or --aspect says otherwise; a chapter for each scene,\n"
           "and the words on the screen as subtitles, not shown by default",
           checkVideo,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             const CaptureOptions& o = s.options;
             // Reads the kind without testing it: checkVideo() must have accepted the path first,
             // as an unknown extension gives no value.
             return std::make_unique<VideoRecorder>(o.video, *video::videoKindFor(o.video),
                                                    ImageGeometry(o.videoScale(), o.videoAspect()),
                                                    o.videoLook(), o.videoMask(), o.host.refreshHz,
                                                    sceneChapters(o), partCues(o));
           }},
    Output{"--flash-report", "FILE", Destination::file, &CaptureOptions::flashReport,
           "the general and red flashes of WCAG 2.3.1 in every second, with the\n"
           "area that flashed, and whether at most three come in any one second;\n"
           "the pixels that change too often and the stripes that stand; as the\n"
           "window shows the run at --speed in --look (crt unless given)",
           nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             const CaptureOptions& o = s.options;
             return std::make_unique<FlashReportRecorder>(
                 o.flashReport, flash::Viewing{o.speed, o.flashLook(), o.host.refreshHz});
           }},
    Output{"--upload", "FILE", Destination::file, &CaptureOptions::upload,
           "an .mp4 for video sites: 3200 x 2400, sharp pixels of 10 x 12 whose\n"
           "colours survive 4:2:0, H.264 High tagged BT.709, the changed pictures\n"
           "only, a closed group every half second, its index first; a chapter\n"
           "for each scene, and the words on the screen as subtitles, not shown\n"
           "by default",
           checkUpload,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             const CaptureOptions& o = s.options;
             // The kind is upload, not the mp4 that checkUpload() compares with. A width of 3200
             // at 10 a pixel is 320 picture pixels, and 2400 at 12 is 200 rows; true asks for the
             // taller pixels.
             return std::make_unique<VideoRecorder>(
                 o.upload, video::VideoKind::upload, ImageGeometry(uploadScale, true), Look::sharp,
                 CrtMask::none, o.host.refreshHz, sceneChapters(o), partCues(o));
           }},
    Output{"--chapters", "FILE", Destination::file, &CaptureOptions::chapters,
           "the scenes as chapters for a video site's description: \"0:00 NAME\"\n"
           "lines, each at least 10 s (shorter scenes merged with the next)",
           nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             // The chapters are worked out from the options when the recorder is made, by the same
             // call as in the two video rows.
             return std::make_unique<ChaptersRecorder>(s.options.chapters,
                                                       sceneChapters(s.options));
           }},
    Output{"--transcript", "FILE", Destination::file, &CaptureOptions::transcript,
           "the words on the screen as WebVTT cues, each from when it shows to\n"
           "when it goes: the notice, captions, proverbs, title word, greetings,\n"
           "credits and the closing line",
           nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             return std::make_unique<TranscriptRecorder>(s.options.transcript);
           }},
    Output{"--poster", "FILE", Destination::file, &CaptureOptions::poster,
           "one still of what the window shows, as an RGB PNG at --size in --look\n"
           "(crt unless given): the title word once it is drawn, or the moment --at",
           nothingWrong,
           [](const RecorderSetup& s) -> std::unique_ptr<Recorder> {
             const CaptureOptions& o = s.options;
             std::optional<std::int64_t> at;
             // Moves the moment to a clock that starts at o.from: 12 s with a from of 10 s becomes
             // 2 s. Without --at it stays empty, and the recorder picks the moment.
             if (o.posterAt) at = *o.posterAt - o.from;
             return std::make_unique<PosterRecorder>(o.poster, at, o.posterSize, o.videoLook());
           }},
};

}  // namespace

std::span<const Output> outputs() {
  // A view of the static table, valid as long as the program runs; no row is copied.
  return table;
}

const char* destinationNeeds(Destination destination) {
  // Without a default case the compiler can warn when a Destination is added and not worded here;
  // the empty string below is for a value outside the enumeration.
  switch (destination) {
    case Destination::stream:
      return "a path, or - for standard output";
    case Destination::file:
      return "the path of a file";
    case Destination::directory:
      return "the path of a directory";
  }
  return "";
}

}  // namespace vemu::capture
