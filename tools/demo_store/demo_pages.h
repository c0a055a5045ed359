#pragma once
// The texts the demo store answers with: rate-site pages, the rating service's XML, the
// product search's JSON pages. Everything is a pure function of its inputs, so that tests can
// compute what a page must have said.

#include <string>
#include <vector>

namespace pricewren {

enum class RateSite { Cha123, Ip138, Guzhi91, Cha55 };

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

// The final price of an offer in one region, two decimals ("1990.00").
std::string demoPrice(const std::string& offerId, const std::string& country,
                      const std::string& currency);
// The rating service's answer for the offers (one result each, in the order given).
std::string ratingAnswer(const std::vector<std::string>& offerIds, const std::string& country,
                         const std::string& currency);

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
