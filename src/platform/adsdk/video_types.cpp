/*
 * Turns the video-ads enums into fixed upper-case text and, for load errors, text back into the
 * enum. Every name overload is a switch that returns a view of a string literal, so the result
 * stays valid for the whole run and owns nothing. parse_video_load_error has no spelling table of
 * its own: it compares the text with what name gives, so the two directions cannot disagree.
 */
#include "platform/adsdk/video_types.h"

namespace adsdk {

std::string_view name(VideoInitError error) {
  switch (error) {
    case VideoInitError::InternalError:
      return "INTERNAL_ERROR";
    case VideoInitError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case VideoInitError::AdBlockerDetected:
      return "AD_BLOCKER_DETECTED";
  }
  // Reached only by a value that is no enumerator, such as a cast integer.
  return "UNKNOWN";
}

std::string_view name(VideoLoadError error) {
  switch (error) {
    case VideoLoadError::InitializeFailed:
      return "INITIALIZE_FAILED";
    case VideoLoadError::InternalError:
      return "INTERNAL_ERROR";
    case VideoLoadError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case VideoLoadError::NoFill:
      return "NO_FILL";
    case VideoLoadError::Timeout:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

std::string_view name(VideoShowError error) {
  switch (error) {
    case VideoShowError::NotInitialized:
      return "NOT_INITIALIZED";
    case VideoShowError::NotReady:
      return "NOT_READY";
    case VideoShowError::VideoPlayerError:
      return "VIDEO_PLAYER_ERROR";
    case VideoShowError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case VideoShowError::NoConnection:
      return "NO_CONNECTION";
    case VideoShowError::AlreadyShowing:
      return "ALREADY_SHOWING";
    case VideoShowError::InternalError:
      return "INTERNAL_ERROR";
    case VideoShowError::Timeout:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

std::string_view name(VideoCompletionState state) {
  switch (state) {
    case VideoCompletionState::Skipped:
      return "SKIPPED";
    case VideoCompletionState::Completed:
      return "COMPLETED";
    case VideoCompletionState::Unknown:
      return "UNKNOWN";
  }
  // The text is the same as for VideoCompletionState::Unknown, so it cannot tell the two apart.
  return "UNKNOWN";
}

std::optional<VideoLoadError> parse_video_load_error(std::string_view text) {
  // A new load error has to join this list as well, or its name will not parse. The match is
  // exact: "NO_FILL" gives NoFill, while "no_fill", empty text and the fallback "UNKNOWN" give
  // nullopt.
  for (VideoLoadError error : {VideoLoadError::InitializeFailed, VideoLoadError::InternalError,
                               VideoLoadError::InvalidArgument, VideoLoadError::NoFill, VideoLoadError::Timeout}) {
    if (name(error) == text) return error;
  }
  return std::nullopt;
}

}  // namespace adsdk
