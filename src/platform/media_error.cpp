/*
 * Turns a media error code into user-readable text, checking the program's own code before asking
 * FFmpeg.
 */
#include "platform/media_error.h"

#include <fmt/format.h>

extern "C" {
#include <libavutil/error.h>
}

namespace velmar::gamedev::runtime {

std::string media_error_text(int code) {
    if (code == media_unsupported) return "the encoders on this system do not support it";
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // A negative return means no description was found, so the number is shown.
    if (av_strerror(code, text, sizeof text) < 0) return fmt::format("error {}", code);
    return text;
}

}  // namespace velmar::gamedev::runtime
