// The round trip of an upload file: decodes it with ffmpeg at every refresh of 60 a second
// (turned into RGB by its BT.709 TV-range tags), snaps each 10 x 12 block of every frame to the
// nearest of the 16 colours by its mean, and compares it with the sharp frames vemu-capture draws
// for the same run. Prints the share of blocks exactly right, the frames whose every block is, and
// the PSNR of the decoded frames against the sharp ones (each block its pixel's colour): on average
// (of the mean squared error over all frames, as ffmpeg's psnr filter has it) and of the worst
// frame.
//   vemu_upload_roundtrip UPLOAD.mp4 VEMU-CAPTURE [OPTION]...
// The options (--from, --to, --time-of-day) are those the upload was made with.
// Exit status 0 when every block is right and the PSNR reaches 48 dB on average and 40 dB on
// the worst frame, 1 when not, 2 when the frames cannot be read.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "screen/palette.h"

namespace {

constexpr int pictureWidth = 320, pictureHeight = 200;
constexpr int blockWidth = 10, blockHeight = 12;
constexpr int width = pictureWidth * blockWidth, height = pictureHeight * blockHeight;

// The 16 colours as channel levels, to snap a decoded block to and compare with.
constexpr std::array<std::array<int, 3>, 16> palette = [] {
  std::array<std::array<int, 3>, 16> levels{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    levels[i] = {vemu::standardPalette[i].r, vemu::standardPalette[i].g,
                 vemu::standardPalette[i].b};
  }
  return levels;
}();

// Quoted for the shell.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool readFrame(std::FILE* in, std::vector<std::uint8_t>& frame) {
  return std::fread(frame.data(), 1, frame.size(), in) == frame.size();
}

int nearest(double r, double g, double b) {
  int best = 0;
  double bestDistance = std::numeric_limits<double>::max();
  for (int i = 0; i < 16; ++i) {
    const double dr = r - palette[i][0], dg = g - palette[i][1], db = b - palette[i][2];
    const double d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

struct FrameResult {
  long exactBlocks = 0;
  double squaredError = 0;  // summed over every channel of every pixel
};

FrameResult compare(const std::vector<std::uint8_t>& decoded,
                    const std::vector<std::uint8_t>& sharp) {
  FrameResult result;
  for (int by = 0; by < pictureHeight; ++by) {
    for (int bx = 0; bx < pictureWidth; ++bx) {
      const std::uint8_t* want = &sharp[std::size_t(by * pictureWidth + bx) * 3];
      std::array<double, 3> sum{};
      for (int y = by * blockHeight; y < (by + 1) * blockHeight; ++y) {
        const std::uint8_t* p =
            &decoded[(std::size_t(y) * width + std::size_t(bx) * blockWidth) * 3];
        for (int x = 0; x < blockWidth; ++x, p += 3) {
          for (int c = 0; c < 3; ++c) {
            sum[std::size_t(c)] += p[c];
            const double e = double(p[c]) - want[c];
            result.squaredError += e * e;
          }
        }
      }
      constexpr double n = blockWidth * blockHeight;
      const int snapped = nearest(sum[0] / n, sum[1] / n, sum[2] / n);
      const auto& colour = palette[std::size_t(snapped)];
      if (colour[0] == want[0] && colour[1] == want[1] && colour[2] == want[2]) {
        ++result.exactBlocks;
      }
    }
  }
  return result;
}

double psnr(double meanSquaredError) {
  return meanSquaredError == 0 ? std::numeric_limits<double>::infinity()
                               : 10 * std::log10(255.0 * 255.0 / meanSquaredError);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vemu_upload_roundtrip UPLOAD.mp4 VEMU-CAPTURE [OPTION]...\n");
    return 2;
  }
  // Every refresh at 60 a second, as the sharp frames come: the file stores only the changes.
  const std::string decode = "ffmpeg -v error -nostdin -i " + quoted(argv[1]) +
                             " -map 0:v:0 -fps_mode passthrough"
                             " -vf fps=60,scale=in_color_matrix=bt709:in_range=tv,format=rgb24"
                             " -f rawvideo -";
  std::string reference = quoted(argv[2]);
  for (int i = 3; i < argc; ++i) reference += " " + quoted(argv[i]);
  reference += " --look sharp --raw -";
  std::FILE* decoded = ::popen(decode.c_str(), "r");
  std::FILE* sharp = ::popen(reference.c_str(), "r");
  if (!decoded || !sharp) {
    std::perror("vemu_upload_roundtrip");
    return 2;
  }
  std::vector<std::uint8_t> frame(std::size_t(width) * height * 3),
      want(std::size_t(pictureWidth) * pictureHeight * 3);
  long frames = 0, exactFrames = 0, exactBlocks = 0;
  double totalMse = 0, worst = std::numeric_limits<double>::infinity();
  long worstFrame = 0;
  for (;;) {
    const bool gotDecoded = readFrame(decoded, frame), gotSharp = readFrame(sharp, want);
    if (!gotDecoded || !gotSharp) {
      if (gotDecoded != gotSharp) {
        std::fprintf(stderr, "vemu_upload_roundtrip: %s ends after %ld frames\n",
                     gotDecoded ? "the capture" : "the upload", frames);
        return 2;
      }
      break;
    }
    const FrameResult r = compare(frame, want);
    const double mse = r.squaredError / (double(width) * height * 3);
    totalMse += mse;
    if (psnr(mse) < worst) {
      worst = psnr(mse);
      worstFrame = frames;
    }
    exactBlocks += r.exactBlocks;
    exactFrames += r.exactBlocks == long{pictureWidth} * pictureHeight;
    ++frames;
  }
  const int decodeStatus = ::pclose(decoded), captureStatus = ::pclose(sharp);
  if (frames == 0 || decodeStatus != 0 || captureStatus != 0) {
    std::fprintf(stderr, "vemu_upload_roundtrip: no frames to compare (ffmpeg %d, capture %d)\n",
                 decodeStatus, captureStatus);
    return 2;
  }
  const double blocks = double(frames) * pictureWidth * pictureHeight;
  const double average = psnr(totalMse / double(frames));
  std::printf("frames: %ld\n", frames);
  std::printf("blocks exactly right: %.4f %% (%.0f of %.0f)\n",
              100.0 * double(exactBlocks) / blocks, double(exactBlocks), blocks);
  std::printf("frames with every block right: %ld\n", exactFrames);
  std::printf("PSNR: %.2f dB on average, %.2f dB on the worst frame (%ld)\n", average, worst,
              worstFrame);
  const bool good = double(exactBlocks) == blocks && average >= 48 && worst >= 40;
  return good ? 0 : 1;
}
