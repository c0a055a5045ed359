#pragma once
// Every host the program talks to, in one place. Defaults are the real services; an optional
// override file (see the README) sets host, port and scheme per service and a trusted CA file.

#include <string>
#include <string_view>

namespace pricewren {

enum class Service {
    StoreApi, // catalog, product search, rating service
    StoreWeb, // a game's store page
    Rate123Cha,
    RateIp138,
    Rate91Guzhi,
    Rate55Cha,
    RateEcb, // the euro reference rates file
    Maker,   // announcement and About page; none by default
};

struct Endpoint {
    std::string scheme; // "https" or "http"
    std::string host;   // as sent in the Host header (with ":port" when not the default)
    bool empty() const { return host.empty(); }
    // scheme + "://" + host + path
    std::string url(const std::string& pathAndQuery) const;
};

// The endpoint of a service (with the override applied).
Endpoint endpoint(Service service);
// Extra CA certificate file to trust besides the system's; empty when none.
std::string extraCaFile();

// Reads the override file: the PRICEWREN_ENDPOINTS environment variable names it, else `path`
// (normally "endpoints.ini" in the program's folder) when it exists. Returns whether one was
// read.
bool loadEndpointOverrides(const std::string& path);
// Reads exactly the given override file; false when it cannot be read.
bool readEndpointOverrideFile(const std::string& path);
// Applies override text (the file's contents); a relative ca_file is taken from baseFolder
// (ending in "/", or empty). The text is read by the one INI reader under the profile rules
// (names without regard to case, blanks trimmed); lines starting with ";" or "#" are comments.
// Sections and keys that are not understood are skipped, and so is a service whose scheme, host
// or port is not valid.
bool applyEndpointOverrides(std::string_view text, const std::string& baseFolder);
// Sets one service directly (tests, demo).
void overrideEndpoint(Service service, Endpoint value);
void setExtraCaFile(std::string path);
void resetEndpoints();

} // namespace pricewren
