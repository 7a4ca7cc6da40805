#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace vemu {

// What the monitor shows: the eight pages, which one is visible, what colour 0 looks like and
// whether the graphics mode or the text screen is on. The intro's thread writes it; a presenter
// on another thread may read it at any time through snapshot(). Every write holds the lock for
// one screen operation at most, never while time is being spent.
class Display {
 public:
  static constexpr int width = 320;
  static constexpr int height = 200;
  static constexpr int pageCount = 8;
  using Page = std::array<std::uint8_t, width * height>;
  enum class Mode : std::uint8_t { text, graphics };

  // Write access to one page for the length of one operation.
  class PageWriter {
   public:
    PageWriter(std::mutex& mutex, Page& page) : lock_(mutex), page_(page) {}
    std::uint8_t* pixels() { return page_.data(); }
    std::uint8_t* row(int y) { return page_.data() + y * width; }
    void set(int x, int y, std::uint8_t color) { page_[y * width + x] = color; }

   private:
    std::lock_guard<std::mutex> lock_;
    Page& page_;
  };

  // What a refresh of the monitor shows.
  struct Frame {
    Mode mode = Mode::text;
    std::uint8_t colorZeroShows = 0;
    Page pixels{};
  };

  PageWriter writePage(int page) { return PageWriter(mutex_, pages_[page]); }
  // Read access from the intro's own thread, which is the only writer.
  const Page& page(int page) const { return pages_[page]; }

  void setVisiblePage(int page);
  void setColorZeroShows(std::uint8_t color);
  void setMode(Mode mode);
  // Clears all pages at once, as a mode selection does.
  void clearAllPages();

  int visiblePage() const;
  Mode mode() const;
  std::uint8_t colorZeroShows() const;

  // A consistent copy of what the monitor shows now; callable from any thread.
  void snapshot(Frame& frame) const;

 private:
  mutable std::mutex mutex_;
  std::array<Page, pageCount> pages_{};
  int visiblePage_ = 0;
  std::uint8_t colorZeroShows_ = 0;
  Mode mode_ = Mode::text;
};

}  // namespace vemu
