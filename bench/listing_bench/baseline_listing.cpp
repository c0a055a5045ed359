/*
 * Builds benchmark rows from gzip catalog bytes with zlib and RapidJSON. It inflates the bytes,
 * parses the whole text into a DOM, then walks the "offers" array, filtering and deduplicating
 * offers and filling one GameRow of strings for each kept offer. The on-sale path list is wrapped
 * in a SubstringIndex to decide each row's 'S' flag. Finally a stable sort moves rows flagged 'S'
 * to the front.
 */
#include "bench/listing_bench/baseline_listing.h"

#include "support/core/substring_index.h"

#include <algorithm>
#include <rapidjson/document.h>
#include <unordered_set>
#include <zlib.h>

namespace pricewren::bench {

namespace {

std::string inflateGzip(std::string_view bytes) {
    std::string out;
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer. If init fails, an empty
    // string comes back, which parses to no object and so yields no rows.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return out;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    char buffer[1 << 16];
    int result = Z_OK;
    // The loop runs while inflate returns Z_OK. It stops on Z_STREAM_END or any error, keeping the
    // output produced up to then.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // This appends only the bytes written this round: the buffer size minus the space left.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

// An absent member, a non-string value or a non-object input all give an empty string, so missing
// and empty fields read alike.
std::string member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) {
        return {};
    }
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) {
        return {};
    }
    return {it->value.GetString(), it->value.GetStringLength()};
}

const rapidjson::Value* child(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

} // namespace

std::vector<GameRow> baselineRows(std::string_view gzipBytes, std::string_view onSalePaths) {
    std::vector<GameRow> rows;
    const std::string text = inflateGzip(gzipBytes);
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    const rapidjson::Value* offers = doc.IsObject() ? child(doc, "offers") : nullptr;
    if (!offers || !offers->IsArray()) {
        return rows;
    }
    std::unordered_set<std::string> seen;
    // The same S-flag index as the listing, so the ratio measures reading and listing.
    const SubstringIndex onSale{std::string(onSalePaths)};
    // This null value stands in for a missing "countries" object, so each flag read from it comes
    // back empty and counts as not set.
    static const rapidjson::Value none;
    for (const auto& offer : offers->GetArray()) {
        const rapidjson::Value* countries = child(offer, "countries");
        const rapidjson::Value& c = countries ? *countries : none;
        const std::string itemName = member(offer, "itemName");
        const std::string subType = member(offer, "gameDistributionSubType");
        const std::string offerType = member(offer, "offerType");
        // Trial subtypes and demos are dropped below even when one of these conditions makes them
        // candidates.
        const bool candidate = member(c, "isPurchasable") == "Y" ||
                               itemName.find("ROW") != std::string::npos ||
                               subType == "On the House";
        if (!candidate || subType.find("Trial") != std::string::npos || offerType == "DEMO") {
            continue;
        }
        GameRow row;
        row[column::offerId] = member(offer, "offerId");
        // Only the first offer with each offerId is kept. Offers lacking an offerId share the
        // empty key, so only one of them survives.
        if (!seen.insert(row[column::offerId]).second) {
            continue;
        }
        row[column::offerPath] = member(offer, "offerPath");
        // An offerType "X" with discount and giftable set becomes "X(DG)".
        std::string label = offerType + "(";
        if (member(c, "hasSubscriberDiscount") == "Y")
            label += 'D';
        if (member(c, "giftable") == "Y")
            label += 'G';
        if (!row[column::offerPath].empty() && onSale.contains(row[column::offerPath]))
            label += 'S';
        row[column::typeLabel] = label + ")";
        row[column::itemName] = itemName;
        const rapidjson::Value* i18n = child(offer, "i18n");
        row[column::displayName] = i18n ? member(*i18n, "displayName") : std::string();
        const rapidjson::Value* platforms = child(offer, "platforms");
        if (platforms && platforms->IsArray() && !platforms->Empty()) {
            const std::string date = member((*platforms)[0], "releaseDate");
            // "2020-05-01T00:00:00Z" becomes "2020-05-01". With no 'T', find gives npos and the
            // whole string stays.
            row[column::releaseDate] = date.substr(0, date.find('T'));
        }
        const rapidjson::Value* locales = child(offer, "softwareLocales");
        if (locales && locales->IsArray()) {
            for (const auto& locale : locales->GetArray()) {
                // A separator is added before every entry after the first, so non-string entries
                // still leave a comma.
                if (!row[column::locales].empty())
                    row[column::locales] += ',';
                if (locale.IsString())
                    row[column::locales] += locale.GetString();
            }
        }
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const GameRow& a, const GameRow& b) {
        const bool sa = a[column::typeLabel].find('S') != std::string::npos;
        const bool sb = b[column::typeLabel].find('S') != std::string::npos;
        // A row goes first only when it has 'S' and the other does not. The stable sort keeps
        // catalog order within each group.
        return sa && !sb;
    });
    return rows;
}

} // namespace pricewren::bench
