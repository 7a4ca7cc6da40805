/*
 * Builds each chapter in libavutil's memory and appends it to the muxer's list, stopping at the
 * first failure.
 */
#include "platform/video/chapters.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace vemu::video {

bool addChapters(AVFormatContext* muxer, const std::vector<Chapter>& chapters) {
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!chapter) return false;
    chapter->id = static_cast<std::int64_t>(i) + 1;
    // Ticks are nanoseconds, so times go in unscaled: 1'500'000'000 is 1.5 s.
    chapter->time_base = AVRational{1, 1'000'000'000};
    chapter->start = chapters[i].start;
    chapter->end = chapters[i].end;
    if (av_dict_set(&chapter->metadata, "title", chapters[i].title.c_str(), 0) < 0 ||
        av_dynarray_add_nofree(&muxer->chapters, reinterpret_cast<int*>(&muxer->nb_chapters),
                               chapter) < 0) {
      // The list does not hold this chapter yet, so it is freed here; earlier ones stay the
      // muxer's.
      av_dict_free(&chapter->metadata);
      av_free(chapter);
      return false;
    }
  }
  return true;
}

}  // namespace vemu::video
