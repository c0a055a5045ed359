#pragma once
// The 26 pictures of the game list's header, 16 × 15 each: the region flags (0-17, 20-24), the
// store logo (18), a magnifying glass (19) and one further flag (25).

#include <QPixmap>
#include <vector>

namespace pricewren {

inline constexpr int headerPictureCount = 26;
inline constexpr int headerPictureWidth = 16;
inline constexpr int headerPictureHeight = 15;

// Needs a QGuiApplication (the pictures are pixmaps).
std::vector<QPixmap> makeHeaderPictures();

} // namespace pricewren
