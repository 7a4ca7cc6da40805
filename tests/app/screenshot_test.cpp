// Screenshots as vemu saves them with F12: read back with libpng's decoder, their pixels against
// the picture in blocks of 5 x 6, and their names against the files already there.
#include "app/player/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "screen/palette.h"
#include "support/indexed_image.h"
#include "support/scratch.h"

namespace vemu {
namespace {

namespace fs = std::filesystem;
using test::IndexedImage;
using test::readImage;
using test::Scratch;

// Saves pictures through saveScreenshot into scratch directories and decodes the files again, so
// pixels, palette, names and refusals are checked on what reached the disk. The pictures are of
// one colour, which then identifies the file's source, or come from the table of a parameterised
// test, and expectBlocksOfFiveBySix compares them pixel by pixel. The folder test sets no real
// environment variable: it looks names up in a map, with "@" in its cases replaced by the scratch
// directory. One test changes the working directory of the whole process for a single save.
std::unique_ptr<Picture> uniformPicture(std::uint8_t color) {
  auto picture = std::make_unique<Picture>();
  picture->pixels.fill(color);
  return picture;
}

// Where the picture's pixel (x, y) must be in a screenshot: an exact block of 5 x 6.
void expectBlocksOfFiveBySix(const IndexedImage& image, const Picture& picture) {
  // The sizes are asserted, not just expected, because the loops below index the image and its
  // palette by them.
  ASSERT_EQ(image.width, 1600u);
  ASSERT_EQ(image.height, 1200u);
  EXPECT_EQ(image.bitDepth, 4);
  EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(image.palette.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    // The palette must keep the standard order, since pixels are compared below by colour number
    // and not by what they look like.
    EXPECT_EQ(image.palette[i].r, standardPalette[i].r) << "colour " << i;
    EXPECT_EQ(image.palette[i].g, standardPalette[i].g) << "colour " << i;
    EXPECT_EQ(image.palette[i].b, standardPalette[i].b) << "colour " << i;
  }
  int wrong = 0;
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      // Integer division finds the source: (7, 13) in the file belongs to column 1, row 2 of the
      // picture.
      const std::uint8_t expected = picture.row(y / 6)[x / 5];
      if (image.at(x, y) == expected) continue;
      // Only the first five differences are described, but all are counted; a shifted image could
      // otherwise print over a million messages.
      if (++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") shows " << int(image.at(x, y)) << ", picture ("
                      << x / 5 << ", " << y / 6 << ") is " << int(expected);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct PictureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*make)(Picture& picture);
};

const PictureCase pictureCases[] = {
    {"every colour, no two neighbours alike",
     [](Picture& p) {
       for (int y = 0; y < Picture::height; ++y) {
         for (int x = 0; x < Picture::width; ++x) {
           // One step right changes the colour by 1, one step down by 3 and the diagonals by 4 or
           // 2, so no pixel equals any of its eight neighbours and a shift by one pixel shows.
           p.pixels[static_cast<std::size_t>(y * Picture::width + x)] =
               static_cast<std::uint8_t>((x + 3 * y) % 16);
         }
       }
     }},
    {"colour 0 showing as colour 9",
     [](Picture& p) {
       auto frame = std::make_unique<Display::Frame>();
       frame->mode = Display::Mode::graphics;
       frame->colorZeroShows = 9;
       // Every seventh pixel gets a colour other than 0, so the case also shows that the
       // substitution leaves other colours alone.
       for (std::size_t i = 0; i < frame->pixels.size(); i += 7) frame->pixels[i] = 14;
       showFrame(*frame, 0, p);
     }},
    {"the text screen with its cursor",
     [](Picture& p) {
       auto frame = std::make_unique<Display::Frame>();
       frame->mode = Display::Mode::text;
       showFrame(*frame, 0, p);
     }},
};

class ScreenshotPictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(ScreenshotPictureTest, ShowsEveryPixelAsABlockOfFiveBySixInTheSixteenColours) {
  Scratch dir;
  auto picture = std::make_unique<Picture>();
  GetParam().make(*picture);
  // An empty folder starts at number 1; the test stops if the name differs, because the file is
  // read under it next.
  ASSERT_EQ(saveScreenshot(*picture, dir.path()), dir / "vemu-0001.png");
  IndexedImage image;
  ASSERT_TRUE(readImage(dir / "vemu-0001.png", image));
  expectBlocksOfFiveBySix(image, *picture);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ScreenshotPictureTest, testing::ValuesIn(pictureCases));

TEST(ScreenshotTest, TakesTheFirstFreeNumberAndNeverReplacesAFile) {
  Scratch dir;
  // Leaves a gap at 2. Each stream is closed at the end of its statement, so the text is on disk
  // before the first save.
  for (const char* name : {"vemu-0001.png", "vemu-0003.png"}) std::ofstream(dir / name) << "mine";
  const auto picture = uniformPicture(4);
  EXPECT_EQ(saveScreenshot(*picture, dir.path()), dir / "vemu-0002.png");
  // 2 is now taken and 3 was before, so the next is 4. The slash at the end of the folder must not
  // be doubled in the returned path.
  EXPECT_EQ(saveScreenshot(*picture, dir.path() + "/"), dir / "vemu-0004.png");
  for (const char* name : {"vemu-0001.png", "vemu-0003.png"}) {
    std::ifstream in(dir / name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine") << name;
  }
  IndexedImage image;
  ASSERT_TRUE(readImage(dir / "vemu-0004.png", image));
  expectBlocksOfFiveBySix(image, *picture);
}

// Threads saving into one directory at once each get names of their own, and every file holds
// exactly one thread's picture: no name is taken twice between looking and creating.
TEST(ScreenshotTest, SavesAtTheSameTimeNeverShareAName) {
  Scratch dir;
  constexpr int threads = 4, each = 3;
  // Filled before the threads start and only read by them.
  std::vector<std::unique_ptr<Picture>> pictures;
  // One list for each thread, which needs no lock because no thread touches another's.
  std::array<std::vector<std::string>, threads> names;
  for (int t = 0; t < threads; ++t)
    pictures.push_back(uniformPicture(static_cast<std::uint8_t>(t + 1)));
  {
    // The jthreads join when this block ends, so the names are complete before they are read
    // below.
    std::vector<std::jthread> savers;
    for (int t = 0; t < threads; ++t) {
      // t is copied because the loop goes on changing it while the thread runs.
      savers.emplace_back([&, t] {
        for (int k = 0; k < each; ++k) names[t].push_back(saveScreenshot(*pictures[t], dir.path()));
      });
    }
  }
  std::set<std::string> all;
  for (int t = 0; t < threads; ++t) {
    for (const std::string& path : names[t]) {
      const std::string name = fs::path(path).filename();
      EXPECT_TRUE(all.insert(name).second) << name << " saved twice";
      IndexedImage image;
      ASSERT_TRUE(readImage(path, image)) << name;
      // The colour tells which thread's picture this is. Colour 0 is not used, so pixels left at
      // zero cannot pass for a picture.
      EXPECT_EQ(image.pixels, std::vector<std::uint8_t>(image.pixels.size(), t + 1)) << name;
    }
  }
  EXPECT_EQ(all.size(), std::size_t{threads * each});
  // The folder holds exactly the 12 names returned, so no temporary file is left behind either.
  EXPECT_EQ(dir.entries(), all);
}

// The folder is made, parents and all, the first time a screenshot goes there; a relative
// folder is told by its full path.
TEST(ScreenshotTest, MakesTheFolderWhenNeededAndGivesTheFullPath) {
  Scratch dir;
  const auto picture = uniformPicture(3);
  EXPECT_EQ(saveScreenshot(*picture, dir / "Pictures/VEMU"), dir / "Pictures/VEMU/vemu-0001.png");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // The same folder as above, spelled with a "." that must be gone from the result; the number
  // goes on to 2.
  const std::string saved = saveScreenshot(*picture, "Pictures/./VEMU");
  // Put back before the checks, so a failing one cannot leave later tests in the scratch
  // directory.
  fs::current_path(before);
  EXPECT_EQ(saved, dir / "Pictures/VEMU/vemu-0002.png");
  IndexedImage image;
  ASSERT_TRUE(readImage(saved, image));
  expectBlocksOfFiveBySix(image, *picture);
}

TEST(ScreenshotTest, ADirectoryItCannotWriteInGivesTheReasonAndLeavesNoFile) {
  Scratch dir;
  std::ofstream(dir / "a-file") << "not a directory";
  fs::create_directory(dir / "full");
  // Takes every number a four-digit name can have, with empty files.
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vemu-%04d.png", n);
    std::ofstream(dir / "full" + "/" + name);
  }
  // The target is relative to the link's own directory and does not exist.
  fs::create_symlink("nowhere", dir / "dangling");
  const struct {
    std::string directory;
    // Only the end of the message; the part naming the directory is added in the comparison. A
    // link in the folder's own place is called "it", one further up is named by its path.
    std::string reason;
  } cases[] = {
      {dir / "a-file", "Not a directory"},
      {dir / "a-file/below", "Not a directory"},
      {dir / "full", "vemu-0001.png to vemu-9999.png all exist"},
      {dir / "dangling", "it is a link to nowhere, which does not exist"},
      {dir / "dangling/below", dir / "dangling" + " is a link to nowhere, which does not exist"},
  };
  const auto picture = uniformPicture(2);
  for (const auto& c : cases) {
    try {
      const std::string path = saveScreenshot(*picture, c.directory);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << c.directory << ": saved as " << path;
    } catch (const ScreenshotError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot save a screenshot in " + c.directory + ": " + c.reason);
    }
  }
  // Neither "below" nor the link's target "nowhere" was created on the way to a refusal.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"a-file", "dangling", "full"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "full"), fs::directory_iterator()), 9999);
}

// Where screenshots go by default, for the environment and the user-dirs.dirs files a case
// gives. "@" stands for a scratch directory, the home of every case.
struct FolderCase {
  const char* name;
  // Added to HOME, which every case has. A variable set to empty text is not the same as one left
  // out, though both end in the default.
  std::map<std::string, std::string> environment;
  std::map<std::string, std::string> files;  // path under @: content
  std::string folder;
};

const char* const homeDirs = "@/home/.config/user-dirs.dirs";
const char* const configDirs = "@/config/user-dirs.dirs";
// As such a file writes it: quoted, with $HOME left for the reader to expand.
const char* const bilder = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

// The environment's directory comes first, then the file's, then ~/Pictures, and VEMU is added to
// whichever is used. A value that is empty or relative passes the choice on. The file is looked
// for in one place only: an absolute XDG_CONFIG_HOME without a file leads to ~/Pictures, not to
// ~/.config. Within a file the last line that counts wins.
const FolderCase folderCases[] = {
    {"nothing set: ~/Pictures", {}, {}, "@/home/Pictures/VEMU"},
    {"the environment's directory",
     {{"XDG_PICTURES_DIR", "/srv/pics"}},
     {{homeDirs, bilder}},
     "/srv/pics/VEMU"},
    {"the environment's, $HOME expanded",
     {{"XDG_PICTURES_DIR", "$HOME/Fotos/"}},
     {},
     "@/home/Fotos/VEMU"},
    {"a relative one in the environment is passed over",
     {{"XDG_PICTURES_DIR", "Fotos"}},
     {{homeDirs, bilder}},
     "@/home/Bilder/VEMU"},
    {"empty in the environment", {{"XDG_PICTURES_DIR", ""}}, {}, "@/home/Pictures/VEMU"},
    {"another variable than HOME is not expanded",
     {{"XDG_PICTURES_DIR", "$HOMES/x"}},
     {},
     "@/home/Pictures/VEMU"},
    {"~/.config/user-dirs.dirs", {}, {{homeDirs, bilder}}, "@/home/Bilder/VEMU"},
    {"${HOME} and the last of several lines, among comments and other directories",
     {},
     {{homeDirs,
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"${HOME}/My \\\"Pics\\\"\"  \n"
       "#XDG_PICTURES_DIR=\"/commented\"\n"}},
     "@/home/My \"Pics\"/VEMU"},
    {"the home itself", {}, {{homeDirs, "XDG_PICTURES_DIR=\"$HOME/\"\n"}}, "@/home/VEMU"},
    {"an absolute path in the file",
     {},
     {{homeDirs, "XDG_PICTURES_DIR=\"/data/Fotos\"\n"}},
     "/data/Fotos/VEMU"},
    {"XDG_CONFIG_HOME's file, not ~/.config's",
     {{"XDG_CONFIG_HOME", "@/config"}},
     {{homeDirs, bilder}, {configDirs, "XDG_PICTURES_DIR=\"/data/Fotos\"\n"}},
     "/data/Fotos/VEMU"},
    {"XDG_CONFIG_HOME without a file",
     {{"XDG_CONFIG_HOME", "@/config"}},
     {{homeDirs, bilder}},
     "@/home/Pictures/VEMU"},
    {"a relative XDG_CONFIG_HOME is passed over",
     {{"XDG_CONFIG_HOME", "config"}},
     {{homeDirs, bilder}},
     "@/home/Bilder/VEMU"},
    {"a relative path in the file is passed over",
     {},
     {{homeDirs, "XDG_PICTURES_DIR=\"Fotos\"\n"}},
     "@/home/Pictures/VEMU"},
};

std::string inScratch(std::string text, const Scratch& dir) {
  // Each search starts again from the front, so this ends only if the scratch path itself has no
  // "@".
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.path());
  return text;
}

TEST(ScreenshotFolderTest, IsVemuInTheUsersPicturesDirectory) {
  for (const FolderCase& c : folderCases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    // Set first, so a case could replace it.
    std::map<std::string, std::string> environment{{"HOME", dir / "home"}};
    for (const auto& [name, value] : c.environment) environment[name] = inScratch(value, dir);
    for (const auto& [path, content] : c.files) {
      const fs::path file = inScratch(path, dir);
      fs::create_directories(file.parent_path());
      std::ofstream(file) << content;
    }
    // Gives null for a variable that is not set, as getenv does. The returned pointers stay valid
    // because the map no longer changes.
    const auto lookUp = [&](const char* name) -> const char* {
      const auto it = environment.find(name);
      return it == environment.end() ? nullptr : it->second.c_str();
    };
    // Expected folders without an "@", such as /srv/pics/VEMU, pass through inScratch unchanged.
    EXPECT_EQ(defaultScreenshotFolder(lookUp), inScratch(c.folder, dir));
  }
}

}  // namespace
}  // namespace vemu
