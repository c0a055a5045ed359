#pragma once
// The maker's announcement: read at start-up, before the main window shows, from the maker's
// server when the endpoints name one, and shown when it speaks of versions.

#include <chrono>
#include <string>
#include <string_view>

namespace pricewren {

inline constexpr std::string_view announcementPath = "/Lumaro/TarnPatch.cfg";
inline constexpr std::string_view announcementTitle = "Announcement";
// The word that makes the file worth showing.
inline constexpr std::string_view announcementKeyword = "版本";
// The most the start-up waits for the maker's server, everything included.
inline constexpr std::chrono::milliseconds announcementBound{10000};

// The file's bytes as text: taken as UTF-8 when they are valid UTF-8, otherwise as GB18030.
std::string announcementText(std::string_view bytes);

// "当前版本: " + version + "\r\n\r\n" + text.
std::string announcementMessage(std::string_view version, std::string_view text);

// The announcement file's text; empty when no maker host is set (no request is made then), on
// any failure, or when the answer has not come within `bound`. On the GUI thread the request
// runs on a worker while window events go on being processed.
std::string readAnnouncement(std::chrono::milliseconds bound = announcementBound);

// Reads the announcement and, when it holds "版本", shows it in a plain-text box titled
// "Announcement" and returns when the box is closed.
void checkForUpdate(std::chrono::milliseconds bound = announcementBound);

} // namespace pricewren
