#pragma once
// The certificates every TLS peer is checked against: the system's own and, when one is set, the
// extra CA file (a demo or test store). Reading the system's bundle costs about 20 ms of CPU,
// which each new connection would otherwise pay again; the store is read once and shared.

#include <curl/curl.h>
#include <memory>
#include <openssl/ossl_typ.h>

namespace pricewren {

struct TrustStoreRelease {
    void operator()(X509_STORE* store) const;
};
using TrustStore = std::unique_ptr<X509_STORE, TrustStoreRelease>;

// A reference to the shared store for the extra CA file as it is now; a changed file (another
// demo store) gives a store read anew. Null when no store could be made: a handshake then
// trusts nothing and fails.
TrustStore sharedTrustStore();

// Makes a transfer check its peer against store (which must outlive the transfer) instead of
// reading the certificates again. Verification of the peer and its name stays on.
void useTrustStore(CURL* easy, X509_STORE* store);

} // namespace pricewren
