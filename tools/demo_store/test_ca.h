#pragma once
// A throwaway certificate authority and a server certificate for 127.0.0.1 and localhost,
// made fresh at every start so that nothing secret is ever stored in the repository.

#include <string>

namespace pricewren {

struct TlsIdentity {
    std::string caPem;   // the authority's certificate: what a client must trust
    std::string certPem; // the server's certificate, signed by the authority
    std::string keyPem;  // the server's private key
    bool empty() const { return certPem.empty() || keyPem.empty(); }
};

// Empty values when OpenSSL cannot make them. `authorityName` names the authority, so that two
// identities made in one process are told apart.
TlsIdentity makeLoopbackIdentity(const std::string& authorityName = "Pricewren demo CA");

// Writes text to a file (replacing it); false on failure.
bool writeTextFile(const std::string& path, const std::string& text);

} // namespace pricewren
