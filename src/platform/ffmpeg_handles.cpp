#include "platform/ffmpeg_handles.h"

#include <mutex>

namespace velmar::gamedev::runtime::ffmpeg {

void quiet_library_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

}  // namespace velmar::gamedev::runtime::ffmpeg
