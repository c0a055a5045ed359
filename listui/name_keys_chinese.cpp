// The two Chinese text services of the name keys: OpenCC for traditional to simplified
// characters and ICU's Han-Latin transliterator for pinyin initials. Both take a moment to
// load, so each is made once and shared; neither is documented as safe for concurrent use, so
// calls go one at a time.

#include "listui/name_keys.h"
#include "platform/platform.h"
#include "support/core/utf8.h"

#include <memory>
#include <mutex>
#include <opencc/opencc.h>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unordered_map>
#include <vector>

namespace pricewren {

namespace {

constexpr const char* simplifyConfig = "t2s.json";

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

class Simplifier {
public:
    Simplifier() {
        // A copy beside the program first (a portable install), then the library's own data
        // folder (a bare name is looked up there), then the usual system places.
        std::vector<std::string> candidates;
        const std::string bundled = platform::programFolder() + "/opencc/" + simplifyConfig;
        if (platform::fileExists(bundled)) {
            candidates.push_back(bundled);
        }
        candidates.emplace_back(simplifyConfig);
        for (const char* folder : {"/usr/share/opencc/", "/usr/local/share/opencc/"}) {
            const std::string path = std::string(folder) + simplifyConfig;
            if (platform::fileExists(path)) {
                candidates.push_back(path);
            }
        }
        for (const std::string& path : candidates) {
            opencc_t made = opencc_open(path.c_str());
            if (made != reinterpret_cast<opencc_t>(-1)) {
                handle_ = made;
                break;
            }
        }
    }
    Simplifier(const Simplifier&) = delete;
    Simplifier& operator=(const Simplifier&) = delete;

    bool available() const { return handle_ != nullptr; }

    std::string convert(std::string_view text) {
        if (handle_ == nullptr) {
            return std::string(text);
        }
        std::lock_guard lock(mutex_);
        char* converted = opencc_convert_utf8(handle_, text.data(), text.size());
        if (converted == nullptr) {
            return std::string(text);
        }
        std::string out(converted);
        opencc_convert_utf8_free(converted);
        return out;
    }

private:
    opencc_t handle_ = nullptr;
    std::mutex mutex_;
};

// Never destroyed: shared by every thread that converts, whichever of them ends last.
Simplifier& simplifier() {
    static Simplifier* instance = new Simplifier;
    return *instance;
}

class PinyinReader {
public:
    PinyinReader() {
        UErrorCode status = U_ZERO_ERROR;
        transliterator_.reset(
            icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            transliterator_.reset();
        }
        status = U_ZERO_ERROR;
        decomposer_ = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status)) {
            decomposer_ = nullptr;
        }
    }

    // The ASCII letter that a character's reading starts with; 0 when it has no reading.
    char initialOf(std::string_view character) {
        std::lock_guard lock(mutex_);
        const std::string key(character);
        if (const auto found = initials_.find(key); found != initials_.end()) {
            return found->second;
        }
        const char initial = readInitial(key);
        initials_.emplace(key, initial);
        return initial;
    }

private:
    char readInitial(const std::string& character) const {
        if (!transliterator_) {
            return 0;
        }
        const icu::UnicodeString original = icu::UnicodeString::fromUTF8(character);
        icu::UnicodeString reading = original;
        transliterator_->transliterate(reading);
        if (reading == original || reading.isEmpty()) {
            return 0;
        }
        // "zhāng": the first letter without its tone mark.
        icu::UnicodeString first(reading.char32At(0));
        if (decomposer_ != nullptr) {
            UErrorCode status = U_ZERO_ERROR;
            icu::UnicodeString plain = decomposer_->normalize(first, status);
            if (U_SUCCESS(status) && !plain.isEmpty()) {
                first = plain;
            }
        }
        const UChar32 letter = first.char32At(0);
        if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
            return static_cast<char>(letter);
        }
        return 0;
    }

    std::unique_ptr<icu::Transliterator> transliterator_;
    const icu::Normalizer2* decomposer_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, char> initials_;
};

PinyinReader& pinyinReader() {
    static PinyinReader* instance = new PinyinReader;
    return *instance;
}

} // namespace

std::string toSimplifiedChinese(std::string_view text) {
    if (isAscii(text)) {
        return std::string(text);
    }
    return simplifier().convert(text);
}

bool simplifiedChineseAvailable() {
    return simplifier().available();
}

std::string pinyinInitials(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out.push_back(text[at]);
            ++at;
            continue;
        }
        const int length = utf8SequenceAt(text, at);
        const std::size_t size = static_cast<std::size_t>(length < 0 ? -length : length);
        const std::string_view character = text.substr(at, size);
        const char initial = length > 1 ? pinyinReader().initialOf(character) : 0;
        if (initial != 0) {
            out.push_back(initial);
        } else {
            out.append(character);
        }
        at += size;
    }
    return out;
}

void prepareChineseConverters() {
    simplifier();
    pinyinReader();
}

} // namespace pricewren
