#pragma once
// The maker's announcement: read at start-up, before the main window shows, from the maker's
// server when the endpoints name one, and shown when it speaks of versions.

#include "app/background_work.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pricewren {

inline constexpr std::string_view announcementPath = "/Lumaro/TarnPatch.cfg";
inline constexpr std::string_view announcementTitle = "Announcement";
// The word that makes the file worth showing.
inline constexpr std::string_view announcementKeyword = "版本";
// The most the start-up waits for the maker's server, everything included.
inline constexpr std::chrono::milliseconds announcementBound{10000};
// The most of the file that is read: the rest of a larger file is not fetched. An announcement
// is a few lines; this is room for many times that, and a cap on what a broken or hostile
// server can make the start-up take in.
inline constexpr std::size_t announcementMaxBytes = 64 * 1024;
// The most characters of the file the box shows; a longer text is cut there and ends in "…".
// Laying out a box grows with its text, and the box holds the start-up until it is closed.
inline constexpr std::size_t announcementMaxChars = 4000;

// Reads the announcement (as readAnnouncement does) on work of its own, off the window thread.
// `done` gets the text on the receiver's thread, never after the receiver or this object has
// gone; destroying this object stops the read (its request ends at once) and waits for it.
class AnnouncementRead {
public:
    explicit AnnouncementRead(QObject* receiver);
    ~AnnouncementRead();
    AnnouncementRead(const AnnouncementRead&) = delete;
    AnnouncementRead& operator=(const AnnouncementRead&) = delete;

    // False, and nothing started, while an earlier read runs. Without a maker host, `done`
    // gets an empty text at once, during the call.
    bool start(std::function<void(std::string text)> done,
               std::chrono::milliseconds bound = announcementBound);

private:
    BackgroundWork work_;
};

// The file's bytes as text: taken as UTF-8 when they are valid UTF-8, otherwise as GB18030.
// `cut` says the bytes are the start of a longer file: a character cut short at their end then
// does not count against UTF-8, and is dropped.
std::string announcementText(std::string_view bytes, bool cut = false);

// The text as the box shows it: its first announcementMaxChars characters (code points, never
// part of one), with "…" appended when there were more.
std::string shownAnnouncement(std::string_view text);

// "当前版本: " + version + "\r\n\r\n" + the text as shown (shownAnnouncement).
std::string announcementMessage(std::string_view version, std::string_view text);

// The announcement file's text, of its first announcementMaxBytes bytes at most; empty when no
// maker host is set (no request is made then), on any failure, or when the answer has not come
// within `bound`. It waits for the network: never on the window thread (checkForUpdate is the
// window's way).
std::string readAnnouncement(std::chrono::milliseconds bound = announcementBound);

// Reads the announcement off the window thread and, when it holds "版本", shows it in a
// plain-text box titled "Announcement"; then calls `done` on the window thread (after the box
// is closed, or at once without a maker host). The read belongs to `owner`: when the owner goes
// first, the read is stopped and `done` is never called.
void checkForUpdate(QObject& owner, std::function<void()> done,
                    std::chrono::milliseconds bound = announcementBound);

} // namespace pricewren
