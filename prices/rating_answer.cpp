#include "prices/rating_answer.h"

#include "prices/price_cells.h"
#include "support/core/numbers.h"
#include "support/xml/xml_document.h"

namespace pricewren {

namespace {

// A result as the service sends it is a few hundred bytes; these leave room for much longer ones.
constexpr std::size_t kAnswerBytesPerOffer = 8 * 1024;
constexpr std::size_t kAnswerFloorBytes = 256 * 1024;

std::vector<RatingResult> readResults(std::string_view body,
                                      const std::unordered_set<std::string>* asked) {
    std::vector<RatingResult> results;
    body = body.substr(0, body.find('\0'));
    XmlDocument document;
    if (!document.loadBytes(body)) {
        return results;
    }
    int count = 0;
    if (!document.childCountAt("offerRatingResults", count)) {
        return results;
    }
    if (asked == nullptr) {
        results.reserve(static_cast<std::size_t>(count));
    }
    std::unordered_map<std::string, std::size_t> placeOf;
    for (int i = 1; i <= count; ++i) {
        const std::string at = "offerRatingResults/@" + formatInteger(i);
        RatingResult result;
        // A result whose offerId is missing or empty names no offer: no row could show it.
        if (!document.textAt(at + "/offerId", result.offerId) || result.offerId.empty()) {
            continue;
        }
        if (asked != nullptr && !asked->contains(result.offerId)) {
            continue;
        }
        result.amount = "0";
        const bool hasAmount = document.textAt(at + "/rating/finalTotalAmount", result.amount);
        // Without a final amount the "0" stands for no price, not for a sale of 100 %.
        std::string regular;
        if (hasAmount && document.textAt(at + "/rating/originalUnitPrice", regular)) {
            result.regular = usableRegularPrice(regular, result.amount);
        }
        if (asked != nullptr) {
            // One result per offer: the answer's last amount (the one the price table keeps) in
            // the place of its first (where the table would have made its record).
            auto [seen, first] = placeOf.try_emplace(result.offerId, results.size());
            if (!first) {
                results[seen->second].amount = std::move(result.amount);
                results[seen->second].regular = std::move(result.regular);
                continue;
            }
        }
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace

bool isRatingAnswer(std::string_view body) {
    // The root element's name is at the start of the body: no need to read the whole of it.
    constexpr std::string_view open = "<offerRatingResults";
    const std::size_t start = body.find(open);
    if (start == std::string_view::npos) {
        return false;
    }
    const std::size_t after = start + open.size();
    if (after < body.size() && body[after] != '>' && body[after] != '/' && body[after] != ' ' &&
        body[after] != '\t' && body[after] != '\r' && body[after] != '\n') {
        return false; // another element whose name only starts the same
    }
    // Only a declaration, white space or comments may come before it.
    const std::string_view before = body.substr(0, start);
    const std::size_t lastClose = before.rfind('>');
    const std::size_t lastOpen = before.rfind('<');
    const bool insideOther = lastOpen != std::string_view::npos &&
                             (lastClose == std::string_view::npos || lastOpen > lastClose);
    if (insideOther) {
        return false;
    }
    for (std::size_t at = 0; at < before.size();) {
        const std::size_t open = before.find('<', at);
        if (open == std::string_view::npos) {
            break;
        }
        if (before.compare(open, 2, "<?") != 0 && before.compare(open, 4, "<!--") != 0) {
            return false; // another element comes first
        }
        at = before.find('>', open);
        if (at == std::string_view::npos) {
            return false;
        }
        ++at;
    }
    return true;
}

std::vector<RatingResult> readRatingAnswer(std::string_view body) {
    return readResults(body, nullptr);
}

std::vector<RatingResult> readRatingAnswer(std::string_view body,
                                           const std::unordered_set<std::string>& asked) {
    return readResults(body, &asked);
}

std::string usableRegularPrice(std::string_view regular, std::string_view amount) {
    const std::optional<double> regularAmount = priceAmount(regular);
    const std::optional<double> finalAmount = priceAmount(amount);
    if (!regularAmount || !finalAmount || *regularAmount <= 0 || *regularAmount < *finalAmount) {
        return {};
    }
    return std::string(regular);
}

std::size_t ratingAnswerCap(std::size_t askedOffers) {
    return kAnswerFloorBytes + askedOffers * kAnswerBytesPerOffer;
}

PriceTableWriter::PriceTableWriter(std::vector<PriceRecord>& table) : table_(table) {
    for (std::size_t i = 0; i < table_.size(); ++i) {
        first_.emplace(table_[i].offerId, i); // keeps the first of equal ids
    }
}

void PriceTableWriter::store(int k, const RatingResult& result) {
    if (k < 1 || k > static_cast<int>(PriceRecord{}.prices.size())) {
        return;
    }
    auto [it, added] = first_.emplace(result.offerId, table_.size());
    if (added) {
        PriceRecord record;
        record.offerId = result.offerId;
        table_.push_back(std::move(record));
    }
    PriceRecord& record = table_[it->second];
    record.prices[static_cast<std::size_t>(k - 1)] = result.amount;
    record.regularPrices[static_cast<std::size_t>(k - 1)] = result.regular;
}

const PriceRecord* PriceTableWriter::find(const std::string& offerId) const {
    auto it = first_.find(offerId);
    return it == first_.end() ? nullptr : &table_[it->second];
}

} // namespace pricewren
