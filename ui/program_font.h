#pragma once
// The program's font: a face with CJK glyphs at the size the designed controls were laid out for.

#include <QFont>

namespace pricewren {

QFont programFont();

} // namespace pricewren
