/*
 * Checks how a rating request is built. queryValueText percent-encodes what could end or split a
 * query value, and offerIdList joins encoded ids with commas. ratingRequest and ratingPath put
 * country, currency and the id list into a fixed parameter order for each region. The local
 * parameters helper splits an address back into name/value pairs, so a test can see that no id
 * adds a parameter.
 */
#include "prices/rating_request.h"
#include "prices/region_table.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// The query's parameters as name/value pairs, split at '&' and the first '='.
std::vector<std::pair<std::string, std::string>> parameters(const std::string& address) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::size_t question = address.find('?');
    // With no '?' the loop starts at the end and yields one empty pair; otherwise it starts just
    // after the '?'.
    std::size_t from = question == std::string::npos ? address.size() : question + 1;
    while (from <= address.size()) {
        // A missing '&' gives npos, clamped to the end, so the last pair runs to the end and from
        // moves past size, which ends the loop.
        const std::size_t end = std::min(address.find('&', from), address.size());
        const std::string pair = address.substr(from, end - from);
        const std::size_t equals = pair.find('=');
        pairs.emplace_back(pair.substr(0, equals),
                           equals == std::string::npos ? "" : pair.substr(equals + 1));
        from = end + 1;
    }
    return pairs;
}

TEST(RatingRequestTest, QueryValuesEncodeWhatWouldEndOrSplitThem) {
    struct Case {
        const char* text;
        const char* sent;
    };
    // Letters, digits and - . _ ~ : / ? @ pass as they are. & = , % + space # ; newline and bytes
    // above 0x7F become %XX with uppercase hex.
    const Case cases[] = {
        {"Origin.OFR.50.0001", "Origin.OFR.50.0001"}, // ordinary ids travel unchanged
        {"OFB-EAST:109552153", "OFB-EAST:109552153"},
        {"a_b~c/d?e@f", "a_b~c/d?e@f"},
        {"OFB-1&country=US", "OFB-1%26country%3DUS"},
        {"a,b", "a%2Cb"},
        {"50%", "50%25"},
        {"x+y z", "x%2By%20z"},
        {"#frag;x", "%23frag%3Bx"},
        {"\xE6\xB8\xB8", "%E6%B8%B8"},
        {"a\nb", "a%0Ab"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(queryValueText(c.text), c.sent) << c.text;
    }
}

TEST(RatingRequestTest, AnOfferIdCannotAddParametersOrOffers) {
    const std::vector<std::string> ids = {"OFB-1&country=US", "Origin.OFR.50.7", "a,b",
                                          "x&offerIds=y"};
    EXPECT_EQ(offerIdList(ids), "OFB-1%26country%3DUS,Origin.OFR.50.7,a%2Cb,x%26offerIds%3Dy");
    EXPECT_EQ(offerIdList({}), "");
    for (const Region& region : regionTable()) {
        SCOPED_TRACE(region.countryCode);
        // For every region, the address must carry exactly these six parameters in this order,
        // with offerIds kept as one encoded value.
        const BatchRequest request = ratingRequest(region, offerIdList(ids));
        const auto pairs = parameters(request.address);
        const std::vector<std::pair<std::string, std::string>> want = {
            {"country", std::string(region.countryCode)},
            {"ifSubscriber", "false"},
            {"locale", "zh_TW"},
            {"pid", ""},
            {"currency", std::string(region.currencyCode)},
            {"offerIds", offerIdList(ids)},
        };
        EXPECT_EQ(pairs, want);
        // The request carries three headers, and the second one's value is ratingUserAgent.
        ASSERT_EQ(request.headers.size(), 3u);
        EXPECT_EQ(request.headers[1].second, ratingUserAgent);
    }
}

TEST(RatingRequestTest, EachRegionCarriesItsOwnCountryAndCurrency) {
    // Built in any order, each request names one region only: nothing is kept between calls.
    for (int k : {23, 1, 9, 23, 5}) {
        const Region& region = *regionAt(k);
        const std::string path = ratingPath(region.countryCode, region.currencyCode, "A");
        EXPECT_EQ(path,
                  "/supercarp/rating/offers/anonymous?country=" + std::string(region.countryCode) +
                      "&ifSubscriber=false&locale=zh_TW&pid=&currency=" +
                      std::string(region.currencyCode) + "&offerIds=A");
    }
}

} // namespace
} // namespace pricewren
