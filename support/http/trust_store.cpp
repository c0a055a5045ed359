#include "support/http/trust_store.h"

#include "support/http/endpoints.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <string>

namespace pricewren {

namespace {

// A CA file is a few kilobytes; of a larger one, this much is read for the comparison below.
constexpr std::streamoff kMaxCaFileBytes = 1024 * 1024;

std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0) {
        return {};
    }
    std::string content(static_cast<std::size_t>(std::min(size, kMaxCaFileBytes)), '\0');
    in.seekg(0);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return content;
}

X509_STORE* makeTrustStore(const std::string& extraCa) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        return nullptr;
    }
    X509_STORE_set_default_paths(store);
    if (!extraCa.empty()) {
        X509_STORE_load_file(store, extraCa.c_str()); // a missing file adds nothing
    }
    ERR_clear_error();
    return store;
}

TrustStore newReference(X509_STORE* store) {
    if (store == nullptr || X509_STORE_up_ref(store) != 1) {
        return nullptr;
    }
    return TrustStore(store);
}

struct Cache {
    std::mutex mutex;
    std::string extraCaPath;
    std::string extraCaContent;
    TrustStore store;
};

Cache& cache() {
    static Cache* shared = new Cache(); // lives until the process ends, past static destructors
    return *shared;
}

CURLcode installTrustStore(CURL*, void* sslContext, void* userData) {
    // The context takes this reference and frees the store it had.
    if (TrustStore store = newReference(static_cast<X509_STORE*>(userData))) {
        SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store.release());
    }
    return CURLE_OK;
}

} // namespace

void TrustStoreRelease::operator()(X509_STORE* store) const {
    X509_STORE_free(store);
}

TrustStore sharedTrustStore() {
    const std::string path = extraCaFile();
    // The file is read again each time (it is small): a demo store started anew in the same
    // folder writes a new CA under the same name.
    const std::string content = path.empty() ? std::string() : fileContent(path);
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (!c.store || c.extraCaPath != path || c.extraCaContent != content) {
        c.store.reset(makeTrustStore(path));
        c.extraCaPath = path;
        c.extraCaContent = content;
    }
    return newReference(c.store.get());
}

void useTrustStore(CURL* easy, X509_STORE* store) {
    // Without a file or folder of its own, curl reads no certificates; the shared store is put
    // in place of its empty one when the TLS context is set up.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &installTrustStore);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store);
}

} // namespace pricewren
