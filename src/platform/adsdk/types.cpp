/*
 * Holds the few out-of-line parts of the display network's value types: a real-time clock, error
 * formatting and enum names for printing.
 */
#include "platform/adsdk/types.h"

#include <chrono>

namespace adsdk {

// The start time is captured by value, so copies of the returned clock share one zero point. A
// steady clock keeps changes of the system time from moving it backwards.
std::function<double()> seconds_since_now() {
  const auto start = std::chrono::steady_clock::now();
  return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

std::string AdError::to_string() const {
  return "{ \"Code\": " + std::to_string(code) + ", \"Message\": \"" + message + "\", \"Domain\": \"" + domain + "\" }";
}

// Returns the request itself so that calls chain; duplicates and call order are kept.
AdRequest& AdRequest::add_keyword(std::string keyword) {
  keywords.push_back(std::move(keyword));
  return *this;
}

const char* to_string(AdPosition position) {
  switch (position) {
    case AdPosition::Top:
      return "top";
    case AdPosition::Bottom:
      return "bottom";
    case AdPosition::TopLeft:
      return "top-left";
    case AdPosition::TopRight:
      return "top-right";
    case AdPosition::BottomLeft:
      return "bottom-left";
    case AdPosition::BottomRight:
      return "bottom-right";
    case AdPosition::Center:
      return "center";
  }
  // Reached only by a value outside the enumerators, such as a bad cast.
  return "?";
}

const char* to_string(ScreenOrientation orientation) {
  switch (orientation) {
    case ScreenOrientation::Unknown:
      return "unknown";
    case ScreenOrientation::Portrait:
      return "portrait";
    case ScreenOrientation::PortraitUpsideDown:
      return "portrait-upside-down";
    case ScreenOrientation::LandscapeLeft:
      return "landscape-left";
    case ScreenOrientation::LandscapeRight:
      return "landscape-right";
  }
  return "?";
}

}  // namespace adsdk
