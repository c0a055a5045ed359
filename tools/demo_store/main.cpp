// pricewren_demo_store: serves the demo store on 127.0.0.1 until it is stopped.
//
//   pricewren_demo_store --dir DIR [--https-port N] [--http-port N] [--offers N]
//                        [--on-sale N]
//
// Writes DIR/ca.pem (the authority to trust), DIR/endpoints.ini (an override file pointing every
// service here) and finally DIR/ready, then serves until SIGINT or SIGTERM.

#include "tools/demo_store/demo_store.h"
#include "tools/demo_store/test_ca.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

int usage() {
    std::fprintf(stderr, "usage: pricewren_demo_store --dir DIR [--https-port N] [--http-port N]"
                         " [--offers N] [--on-sale N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir;
    int httpsPort = 0;
    int httpPort = 0;
    pricewren::DemoStoreOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        std::string value = argv[++i];
        if (arg == "--dir") {
            dir = value;
        } else if (arg == "--https-port") {
            httpsPort = std::atoi(value.c_str());
        } else if (arg == "--http-port") {
            httpPort = std::atoi(value.c_str());
        } else if (arg == "--offers") {
            options.catalogOffers = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--on-sale") {
            options.onSaleCount = std::max(0, std::atoi(value.c_str()));
        } else {
            return usage();
        }
    }
    if (dir.empty()) {
        return usage();
    }

    pricewren::DemoStore store(options);
    if (!store.start(dir + "/ca.pem", httpsPort, httpPort)) {
        std::fprintf(stderr, "pricewren_demo_store: could not start\n");
        return 1;
    }
    // Make the catalogs before saying ready, so the first download does not wait for them.
    store.catalog(false);
    store.catalog(true);
    if (!pricewren::writeTextFile(dir + "/endpoints.ini", store.endpointsFileText()) ||
        !pricewren::writeTextFile(dir + "/ready", "https " + std::to_string(store.httpsPort()) +
                                                      "\nhttp " + std::to_string(store.httpPort()) +
                                                      "\n")) {
        std::fprintf(stderr, "pricewren_demo_store: cannot write to %s\n", dir.c_str());
        return 1;
    }
    std::printf("demo store: https://127.0.0.1:%d  http://127.0.0.1:%d\n", store.httpsPort(),
                store.httpPort());
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (stopRequested == 0) {
        ::pause();
    }
    store.stop();
    return 0;
}
