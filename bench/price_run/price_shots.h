#pragma once
// Pictures of a priced list: the demo catalog listed into a fresh offscreen window, a dozen
// games priced against the demo store in "rmbonly" and then in "sourceandrmb".

#include <string>

namespace pricewren {

class DemoStore;

// Writes folder/prices-rmbonly.png and folder/prices-sourceandrmb.png; false when a run or a
// picture failed.
bool savePricedListShots(DemoStore& store, const std::string& folder);

} // namespace pricewren
