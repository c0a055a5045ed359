#pragma once
// The baseline: the same road from gzip bytes to rows with common libraries (zlib inflate,
// RapidJSON DOM), reading the same fields of every offer into rows of strings.

#include "catalog/game_row.h"

#include <string>
#include <string_view>
#include <vector>

namespace pricewren::bench {

std::vector<GameRow> baselineRows(std::string_view gzipBytes, std::string_view onSalePaths);

} // namespace pricewren::bench
