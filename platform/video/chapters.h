#pragma once

#include <vector>

#include "platform/video/video_encoder.h"

struct AVFormatContext;

namespace vemu::video {

// Gives the container its chapters, each with its title, before its header is written; the
// container frees them with itself. False when memory runs out.
[[nodiscard]] bool addChapters(AVFormatContext* muxer, const std::vector<Chapter>& chapters);

}  // namespace vemu::video
