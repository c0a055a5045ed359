#pragma once
// The on-sale list: asks the store's product search, 30 products a page, for everything on sale
// and keeps their store paths (onSalePaths, each followed by CR LF) and the store's own total
// (onSaleTotal) in the program globals. No message is shown; a failed page ends the paging and
// what was read until then stays.

#include <string_view>

namespace pricewren {

class WindowOps;

inline constexpr std::string_view onSaleCaption = "当前正在解析折扣数据...请稍候!";

void fetchOnSaleList(WindowOps& window);

} // namespace pricewren
