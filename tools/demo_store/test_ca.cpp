#include "tools/demo_store/test_ca.h"

#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace pricewren {

namespace {

// These deleters let unique_ptr free the OpenSSL objects on every early return.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The context names both issuer and subject, so values such as "hash" and "keyid" can be worked
// out from their keys. The built extension is freed whether or not adding it succeeded.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        return false;
    }
    bool ok = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

CertPtr newCertificate(EVP_PKEY* key, const std::string& commonName, long validDays) {
    CertPtr cert(X509_new());
    if (!cert) {
        return nullptr;
    }
    // Version value 2 means an X.509 v3 certificate, which extensions need.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16-byte serial positive when it is encoded as an integer.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // notBefore is one hour back, so a clock slightly behind still accepts the certificate; 825
    // days gives notAfter 825 × 86400 = 71,280,000 seconds ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), validDays * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return cert;
}

std::string pemOf(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) {
        return {};
    }
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string pemOf(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return {};
    }
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

} // namespace

TlsIdentity makeLoopbackIdentity(const std::string& authorityName) {
    KeyPtr caKey(EVP_EC_gen("P-256"));
    KeyPtr serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        return {};
    }
    CertPtr ca = newCertificate(caKey.get(), authorityName, 825);
    if (!ca) {
        return {};
    }
    // The authority is self-signed: its issuer is its own subject, and it is passed as its own
    // issuer to addExtension.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    bool ok = addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") &&
              addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
              addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
              X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0;

    CertPtr server = newCertificate(serverKey.get(), "127.0.0.1", 825);
    ok = ok && server != nullptr;
    if (ok) {
        X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
        // "keyid" copies the authority's subject key identifier, which the authority gained above
        // from "hash".
        ok = addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(server.get(), ca.get(), NID_key_usage,
                          "critical,digitalSignature,keyEncipherment") &&
             addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
             addExtension(server.get(), ca.get(), NID_subject_alt_name,
                          "IP:127.0.0.1,DNS:localhost") &&
             addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid") &&
             X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0;
    }
    if (!ok) {
        return {};
    }
    // The authority's private key is not returned, so no further certificates can be signed by
    // this authority.
    return TlsIdentity{pemOf(ca.get()), pemOf(server.get()), pemOf(serverKey.get())};
}

bool writeTextFile(const std::string& path, const std::string& text) {
    // Binary mode writes the text without newline translation, and trunc replaces any earlier
    // contents; the stream state tells whether opening and writing succeeded.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

} // namespace pricewren
