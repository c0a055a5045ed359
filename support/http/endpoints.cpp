/*
 * Keeps the scheme and host each Service is reached at, plus an extra CA file, in one
 * mutex-guarded table that starts from kServices. Override text is first parsed into per-section
 * values without the lock. The values that pass the checks are then written under a single lock,
 * so endpoint() and extraCaFile() return copies of either the old or the new state.
 */
#include "support/http/endpoints.h"

#include "support/core/texts.h"
#include "support/ini/ini_reader.h"
#include "support/ini/profile_text.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace pricewren {

namespace {

struct ServiceInfo {
    Service service;
    const char* section; // name of its section in the override file
    const char* scheme;
    const char* host;
};

// A Service's numeric value is its row here, because indexOf casts the enum to index endpoints.
// Maker has no host, so an override that gives none leaves it off.
constexpr std::array<ServiceInfo, 8> kServices{{
    {Service::StoreApi, "store_api", "https", "api1.origin.com"},
    {Service::StoreWeb, "store_web", "https", "www.origin.com"},
    {Service::Rate123Cha, "rate_123cha", "https", "www.123cha.com"},
    {Service::RateIp138, "rate_ip138", "http", "www.ip138.com"},
    {Service::Rate91Guzhi, "rate_91guzhi", "https", "www.91guzhi.com"},
    {Service::Rate55Cha, "rate_55cha", "http", "www.55cha.com"},
    {Service::RateEcb, "rate_ecb", "https", "www.ecb.europa.eu"},
    {Service::Maker, "maker", "https", ""},
}};

// The mutex guards both the endpoint table and caFile; resetLocked expects it to be held, except
// when called from the constructor.
struct State {
    std::mutex mutex;
    std::array<Endpoint, kServices.size()> endpoints;
    std::string caFile;

    State() { resetLocked(); }
    void resetLocked() {
        for (size_t i = 0; i < kServices.size(); ++i) {
            endpoints[i] = Endpoint{kServices[i].scheme, kServices[i].host};
        }
        caFile.clear();
    }
};

State& state() {
    // A function-local static is built once, on first call, with thread-safe initialisation.
    static State instance;
    return instance;
}

size_t indexOf(Service service) {
    return static_cast<size_t>(service);
}

// Host names and ports go into addresses and Host headers: keep to the characters they may
// hold, so that a stray override cannot smuggle a path, a user name or a header into a request.
bool isPlainHost(std::string_view host) {
    // 253 bytes is the longest DNS name; because ':' is not allowed, a port can only come from the
    // port key.
    if (host.empty() || host.size() > 253) {
        return false;
    }
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool parsePort(std::string_view text, int& port) {
    // At most five digits keeps value below 100000, so the int cannot overflow; leading zeros
    // pass, and "08080" gives 8080.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) {
        return false;
    }
    port = value;
    return true;
}

// `seen` is set by the section header alone, so an empty section still re-applies its endpoint:
// the present host keeps its name but loses any port.
struct SectionValues {
    std::string scheme;
    std::string host;
    std::string port;
    bool seen = false;
};

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // The trailing slash is kept so a relative ca_file can be appended directly; a path without a
    // slash gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string Endpoint::url(const std::string& pathAndQuery) const {
    // No separator is inserted between host and pathAndQuery.
    return concatTexts({scheme, "://", host, pathAndQuery});
}

Endpoint endpoint(Service service) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    size_t i = indexOf(service);
    // Returns a copy taken under the lock; a value past the table gives an empty Endpoint.
    return i < s.endpoints.size() ? s.endpoints[i] : Endpoint{};
}

std::string extraCaFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.caFile;
}

void overrideEndpoint(Service service, Endpoint value) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    size_t i = indexOf(service);
    if (i < s.endpoints.size()) {
        s.endpoints[i] = std::move(value);
    }
}

void setExtraCaFile(std::string path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.caFile = std::move(path);
}

void resetEndpoints() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.resetLocked();
}

bool applyEndpointOverrides(std::string_view text, const std::string& baseFolder) {
    std::array<SectionValues, kServices.size()> values;
    std::string caFile;
    bool caSeen = false;
    int current = -1; // index into values, kServices.size() for [tls], -1 for anything else

    // Later lines win: a section or key given twice takes its last value. Lines starting with
    // ";" or "#" are comments.
    for (const IniLine& line : readIniLines(text, IniRules::Profile)) {
        const std::string_view trimmed = trimBlanks(line.text);
        if (line.kind == IniLineKind::Blank || trimmed.front() == ';' || trimmed.front() == '#') {
            continue;
        }
        if (line.kind == IniLineKind::Section) {
            // An unknown section resets current to -1, so its entries are ignored rather than
            // landing in the previous section.
            current = -1;
            if (sameProfileName(line.name, "tls")) {
                current = static_cast<int>(kServices.size());
            }
            for (size_t i = 0; i < kServices.size(); ++i) {
                if (sameProfileName(line.name, kServices[i].section)) {
                    current = static_cast<int>(i);
                    values[i].seen = true;
                }
            }
            continue;
        }
        if (line.kind != IniLineKind::Entry || current < 0) {
            continue;
        }
        const std::string key = asciiLower(line.name);
        std::string value(line.value);
        if (current == static_cast<int>(kServices.size())) {
            if (key == "ca_file") {
                caFile = value;
                caSeen = true;
            }
            continue;
        }
        SectionValues& section = values[static_cast<size_t>(current)];
        if (key == "scheme") {
            section.scheme = asciiLower(value);
        } else if (key == "host") {
            section.host = value;
        } else if (key == "port") {
            section.port = value;
        }
    }

    State& s = state();
    std::lock_guard lock(s.mutex);
    for (size_t i = 0; i < kServices.size(); ++i) {
        const SectionValues& section = values[i];
        if (!section.seen) {
            continue;
        }
        Endpoint& target = s.endpoints[i];
        std::string scheme = section.scheme.empty() ? target.scheme : section.scheme;
        // A bad scheme drops the whole section and leaves that endpoint as it was; the same holds
        // for a bad host or port below.
        if (scheme != "http" && scheme != "https") {
            continue;
        }
        std::string host = section.host;
        if (host.empty()) {
            // Keep the present host without its port.
            host = target.host.substr(0, target.host.find(':'));
        }
        if (host.empty()) {
            continue; // a service without a host stays off
        }
        if (!isPlainHost(host)) {
            continue;
        }
        int port = 0;
        if (!section.port.empty() && !parsePort(section.port, port)) {
            continue;
        }
        // Standard ports are not written: https with 443 gives "host", and https with 8443 gives
        // "host:8443".
        bool defaultPort =
            port == 0 || (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
        target.scheme = scheme;
        target.host = defaultPort ? host : host + ":" + std::to_string(port);
    }
    if (caSeen) {
        // An empty ca_file clears the extra file; a relative one is joined to the override file's
        // folder, so "ca.pem" under "/etc/pw/" becomes "/etc/pw/ca.pem".
        if (!caFile.empty() && caFile.front() != '/') {
            caFile = baseFolder + caFile;
        }
        s.caFile = caFile;
    }
    return true;
}

bool readEndpointOverrideFile(const std::string& path) {
    // An empty path or a file that cannot be opened gives false and leaves the table untouched.
    if (path.empty()) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return applyEndpointOverrides(content.str(), folderOf(path));
}

bool loadEndpointOverrides(const std::string& path) {
    const char* fromEnvironment = std::getenv("PRICEWREN_ENDPOINTS");
    // A non-empty PRICEWREN_ENDPOINTS replaces `path` entirely; `path` is not tried even if that
    // file fails.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return readEndpointOverrideFile(fromEnvironment);
    }
    return readEndpointOverrideFile(path);
}

} // namespace pricewren
