#pragma once
// The texts the demo store answers with: rate-site pages, the rating service's XML, the
// product search's JSON pages. Everything is a pure function of its inputs, so that tests can
// compute what a page must have said.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pricewren {

// The four rate sites, then the euro reference rates file.
enum class RateSite { Cha123, Ip138, Guzhi91, Cha55, Ecb };
inline constexpr int kDemoRateSourceCount = 5;

// The 23 currencies the store prices in, in region order.
const std::vector<std::string>& demoCurrencies();
// The country codes of the 23 regions, in region order.
const std::vector<std::string>& demoCountries();

// Units of the currency that one yuan buys on that site; 0 for a currency it does not know.
double demoRate(RateSite site, const std::string& currency);
// The rate as the site writes it: four decimals, with thousands separators on the sites whose
// readers drop commas.
std::string demoRateText(RateSite site, const std::string& currency);

// The page of a site for one currency (a page without a rate for an unknown one), in UTF-8.
std::string rateSitePage(RateSite site, const std::string& currency);
// The same site's page as it looks when the site has no rate row for the currency: the reader's
// pattern finds nothing in it.
std::string rateSitePageWithoutRate(RateSite site, const std::string& currency);

// The date the demo's euro reference rates file carries: the last working day (Monday to
// Friday) before today, in UTC, as the published file is made the evening before.
std::string demoEuroRatesDate();
// Yuan per euro in the demo's euro reference rates file: the sites' euro rate turned round, so
// that the file and the sites agree.
double demoYuanPerEuro();
// The currencies of the 23 regions that the euro reference rates file does not carry, as the
// published one does not.
const std::vector<std::string>& demoCurrenciesWithoutEuroRate();
// The euro reference rates file in its published shape (attributes in single quotes), dated
// `date` ("YYYY-MM-DD"): every region currency it carries and the yuan, in units per euro with
// four decimals. withYuan false leaves the yuan out, as a broken file might.
std::string euroReferenceRatesFile(const std::string& date, bool withYuan = true);

// The final price of an offer in one region, two decimals ("1990.00").
std::string demoPrice(const std::string& offerId, const std::string& country,
                      const std::string& currency);
// How the rating service treats an offer in a region, as real answers vary: some offers are not
// sold in some regions (no result), a result may come without finalTotalAmount, and a few offers
// are free everywhere ("0.00").
enum class RatingQuirk { None, Missing, WithoutFinalAmount, Free };
RatingQuirk demoRatingQuirk(const std::string& offerId, const std::string& country);
// The finalTotalAmount of an offer in a region: "0.00" for a free one, else demoPrice.
std::string demoRatedPrice(const std::string& offerId, const std::string& country,
                           const std::string& currency);
// The price as if its decimal point had slipped two places to the left (demoPrice over 100,
// two decimals), as a shop's typing slip might show it.
std::string demoSlippedPrice(const std::string& offerId, const std::string& country,
                             const std::string& currency);

// What the store's rating service answers differently from its own prices: a price set by hand
// for an offer in one country (a glitch such as "0.00" for a paid game), a regular price set by
// hand (a sale: the price stays, the regular one above it), and offers the store no longer sells,
// which no region answers for.
struct RatingOverrides {
    std::map<std::pair<std::string, std::string>, std::string> prices;   // (offer id, country)
    std::map<std::pair<std::string, std::string>, std::string> regulars; // (offer id, country)
    std::set<std::string> withdrawn;                                     // offer ids

    bool empty() const { return prices.empty() && regulars.empty() && withdrawn.empty(); }
};

// The rating service's answer for the offers (one result each, in the order given, except
// those missing in the region; see RatingQuirk), followed by floodOffers results for made-up
// offers that were not asked for (demoFloodOfferId(1), (2), ...). A withdrawn offer has no
// result; an offer with a price set for the country has a result with that price as both its
// amounts, whatever its quirk there; a regular price set for it replaces its originalUnitPrice.
std::string ratingAnswer(const std::vector<std::string>& offerIds, const std::string& country,
                         const std::string& currency, int floodOffers = 0,
                         const RatingOverrides& overrides = {});
// The id of the n-th made-up offer of a flooded rating answer.
std::string demoFloodOfferId(int n);

// One page of the on-sale search: products start .. start+rows-1 of `paths` (JSON string
// contents, written as they are).
std::string onSaleSearchPage(const std::vector<std::string>& paths, int start, int rows);

// The maker's announcement file.
std::string announcementText();

// UTF-8 text in the GBK encoding (characters GBK lacks become "?").
std::string toGbk(const std::string& utf8);

// Text escaped for XML and HTML element content.
std::string escapeMarkup(const std::string& text);

} // namespace pricewren
