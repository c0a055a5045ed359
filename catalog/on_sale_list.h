#pragma once
// The on-sale list: asks the store's product search, 30 products a page, for everything on sale
// and gives the products' store paths and the store's own total. No message is shown; a failed
// page ends the paging and what was read until then stays.

#include "support/http/endpoints.h"

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view onSaleCaption = "当前正在解析折扣数据...请稍候!";

// The store paths of the products on sale. The product search writes a product's path with more
// in front than the catalog writes the offer's path ("/usa/eps/eps/coins" for the offer path
// "/eps/eps/coins"), so an offer is on sale when its path is the end of one of these paths:
// "/eps/eps/coins" through "/usa/eps/eps/coins", but "/a/sale" not through "/a/sale-game".
class OnSalePaths {
public:
    OnSalePaths() = default;
    explicit OnSalePaths(std::vector<std::string> paths);

    // Whether offerPath is not empty and is the end of one of the paths (case-sensitive).
    bool endsOne(std::string_view offerPath) const;
    // The distinct paths, in no particular order.
    const std::vector<std::string>& paths() const { return paths_; }
    std::size_t size() const { return paths_.size(); }
    bool empty() const { return paths_.empty(); }

private:
    // Ordered by their text read backwards, so that the paths that end the same way stand
    // together and one binary search finds them.
    std::vector<std::string> paths_;
};

struct OnSaleList {
    OnSalePaths paths;
    // The store's own total ("numFound") as the last page read wrote it; empty when no page was
    // read or the last one had none.
    std::string total;
};

// Asks the product search of the store API at `store`. The caption is reported once, before the
// first page. A stop ends the paging at once (the request under way too).
OnSaleList fetchOnSaleList(const Endpoint& store, std::stop_token stop = {},
                           const std::function<void(std::string caption)>& progress = {});

} // namespace pricewren
