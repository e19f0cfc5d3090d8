#pragma once
// The dates of the web build: the last-upload mark (WebLastUpdate) and the
// lots' update stamps, both "mm/dd/yyyy hh:mm:ss" local time as the record
// edits stamp them.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace web {

inline constexpr const char* kNoUpdateDate = "01/01/1900 00:00:00";

// A stamp ("mm/dd/yyyy hh:mm:ss"), or "m/d/yyyy h:mm[:ss] [AM|PM]", or a
// date alone (midnight); nullopt for anything else, an impossible day or
// time included.
std::optional<platform::LocalTime> ParseWebDate(const std::string& text);
// "mm/dd/yyyy hh:mm:ss".
std::string StampText(const platform::LocalTime& t);
// Seconds since 1899-12-30 (local, no zone), for comparing.
std::int64_t StampSeconds(const platform::LocalTime& t);
// The stored mark as the build reads it: kNoUpdateDate's time when it is
// empty or no date.
platform::LocalTime MarkOrDefault(const std::string& stored);

// An answer to "Change Last Update Date": the new stored text, or nullopt
// with message set ("invalid date - try again"), or nullopt with no message
// for an empty answer or Cancel (nothing changes).
struct LastUpdateAnswer {
  std::optional<std::string> stored;
  std::string message;
};
LastUpdateAnswer ReadLastUpdateAnswer(const std::optional<std::string>& answer, const platform::LocalTime& now);

// The prompt of "Change Last Update Date".
std::string LastUpdatePrompt();

}  // namespace web
