#pragma once
// The catalog thread's body: download the catalog of the chosen data region and name language
// (or fall back to the local catalog file), then list it.

#include <functional>
#include <string_view>

namespace pricewren {

class WindowOps;

inline constexpr std::string_view downloadCaption =
    "当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境";
inline constexpr std::string_view loadingCaption = "当前正在加载数据...请稍候!";
inline constexpr std::string_view catalogFileName = "origin_data.json";
inline constexpr std::string_view noCatalogText = "商店数据加载失败,请重试!";
inline constexpr std::string_view noCatalogTitle = "错误";
inline constexpr std::string_view localCatalogText = "最新商店数据加载失败,将使用本地数据";
inline constexpr std::string_view localCatalogTitle = "提示";

struct CatalogRunHooks {
    // Puts the stored exchange rates into the rate fields; nothing when empty.
    std::function<void()> loadRates;
};

// Runs on the catalog thread. Ends the program when there is neither a download nor a file.
void catalogRun(WindowOps& window, const CatalogRunHooks& hooks = {});

} // namespace pricewren
