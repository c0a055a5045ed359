#pragma once
// The demo store as the store-backed tests use it: started on loopback with its certificate
// authority written into the test's folder and every service pointed at it; stopped again with
// the endpoints back at their defaults.

#include "support/http/endpoints.h"
#include "tools/demo_store/demo_store.h"

#include <filesystem>
#include <memory>

namespace pricewren::testing {

// nullptr when the store could not start.
inline std::unique_ptr<DemoStore> startDemoStore(const std::filesystem::path& folder,
                                                 const DemoStoreOptions& options) {
    auto store = std::make_unique<DemoStore>(options);
    if (!store->start((folder / "ca.pem").string())) {
        return nullptr;
    }
    store->pointEndpointsHere();
    return store;
}

inline void stopDemoStore(std::unique_ptr<DemoStore>& store) {
    if (store) {
        store->stop();
        store.reset();
    }
    resetEndpoints();
}

} // namespace pricewren::testing
