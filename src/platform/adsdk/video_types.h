/*
 * Gives ad code and its callers a shared vocabulary: one error enum for each of the stages
 * initialization, load and show, and an abstract listener for each stage to report through. Load
 * and show callbacks carry the placement id, so one listener object can tell several placements
 * apart. The enums convert to text through the name overloads.
 */
#pragma once
// Error codes, completion states and listener interfaces of the video-ads network.

#include <optional>
#include <string>
#include <string_view>

namespace adsdk {

enum class VideoInitError { InternalError, InvalidArgument, AdBlockerDetected };
enum class VideoLoadError { InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class VideoShowError {
  NotInitialized,
  NotReady,
  VideoPlayerError,
  InvalidArgument,
  NoConnection,
  AlreadyShowing,
  InternalError,
  Timeout
};
// Unknown is a real state here, whereas the error enums have no such member and yield "UNKNOWN"
// only as a fallback.
enum class VideoCompletionState { Skipped, Completed, Unknown };

// The network's own names of the codes, e.g. "NO_FILL".
std::string_view name(VideoInitError error);
std::string_view name(VideoLoadError error);
std::string_view name(VideoShowError error);
std::string_view name(VideoCompletionState state);
// Reverses name for load errors; nullopt means the text is none of their names.
std::optional<VideoLoadError> parse_video_load_error(std::string_view text);

// Every listener callback arrives on the main thread.
class VideoInitializationListener {
 public:
  // Virtual, so that an implementation can be deleted through a pointer to this interface.
  virtual ~VideoInitializationListener() = default;
  virtual void on_initialization_complete() = 0;
  virtual void on_initialization_failed(VideoInitError error, const std::string& message) = 0;
};

class VideoLoadListener {
 public:
  virtual ~VideoLoadListener() = default;
  virtual void on_load_complete(const std::string& placement_id) = 0;
  virtual void on_load_failed(const std::string& placement_id, VideoLoadError error, const std::string& message) = 0;
};

class VideoShowListener {
 public:
  virtual ~VideoShowListener() = default;
  virtual void on_show_failure(const std::string& placement_id, VideoShowError error, const std::string& message) = 0;
  virtual void on_show_start(const std::string& placement_id) = 0;
  virtual void on_show_click(const std::string& placement_id) = 0;
  virtual void on_show_complete(const std::string& placement_id, VideoCompletionState state) = 0;
};

}  // namespace adsdk
