#pragma once
// The program keeps its texts as UTF-8; Qt shows QStrings.

#include <QString>
#include <string_view>

namespace pricewren {

inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace pricewren
