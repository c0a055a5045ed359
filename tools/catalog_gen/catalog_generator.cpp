/*
 * Builds a synthetic catalog in one pass that gives the same output for the same seed.
 * generateCatalog seeds a splitmix64 Random. For each index, drawOffer takes every random choice
 * for one offer into a Draw, and writeOffer then turns that Draw into JSON through Writer while
 * filling a GeneratedOffer with the same texts. The word tables keep slug, English and Chinese
 * forms side by side, so the language switch only changes which column displayName reads and never
 * changes the sequence of random numbers. Writer keeps the comma state for each open object or
 * array, so callers emit keys and values in order and never write separators themselves.
 */
#include "tools/catalog_gen/catalog_generator.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace pricewren {

namespace {

// splitmix64: tiny, fast, and its output does not depend on the standard library in use.
class Random {
public:
    // The seed is the initial state as given. generateCatalog XORs the user's seed with a fixed
    // mask before it gets here, so options.seed 0 still gives a nonzero starting state.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Each call advances the state by a fixed increment and then mixes it. The output depends
        // only on the state, so a given seed yields the same sequence on every platform and
        // compiler.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns 0..n-1 by taking the 64-bit output modulo n. n must be positive, since n = 0 would
    // divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // True with a chance of p in 100: below(100) gives 0..99, so percent(0) is never true and
    // percent(100) is always true. Each call uses exactly one random number.
    bool percent(int p) { return below(100) < p; }

private:
    std::uint64_t state_;
};

struct Words {
    std::string_view slug;
    std::string_view english;
    std::string_view chinese;
};

// Draw::franchise indexes this table. The index also feeds masterTitleId and the publisher and
// developer choices (franchise % 3 and % 2), so reordering entries changes those fields for
// existing seeds.
constexpr std::array franchises = {
    Words{"battlefield", "Battlefield\\u2122", "戰地風雲"},
    Words{"the-sims", "The Sims\\u2122", "模擬市民"},
    Words{"fifa", "EA SPORTS\\u2122 FIFA", "EA SPORTS\\u2122 FIFA"},
    Words{"need-for-speed", "Need for Speed\\u2122", "極速快感"},
    Words{"mass-effect", "Mass Effect\\u2122", "質量效應"},
    Words{"dragon-age", "Dragon Age\\u2122", "闇龍紀元"},
    Words{"star-wars", "STAR WARS\\u2122", "星際大戰"},
    Words{"plants-vs-zombies", "Plants vs. Zombies\\u2122", "植物大戰殭屍"},
    Words{"titanfall", "Titanfall\\u00ae", "泰坦降臨"},
    Words{"mirrors-edge", "Mirror's Edge\\u2122", "靚影特務"},
    Words{"crysis", "Crysis\\u00ae", "末日之戰"},
    Words{"dead-space", "Dead Space\\u2122", "絕命異次元"},
    Words{"simcity", "SimCity\\u2122", "模擬城市"},
    Words{"unravel", "Unravel", "毛線小精靈"},
    Words{"command-and-conquer", "Command &amp; Conquer\\u2122", "終極動員令"},
    Words{"burnout", "Burnout\\u2122", "橫衝直撞"},
    Words{"bejeweled", "Bejeweled", "寶石方塊"},
    Words{"spore", "SPORE\\u2122", "星海爭霸"},
    Words{"medal-of-honor", "Medal of Honor\\u2122", "榮譽勳章"},
    Words{"sea-of-solitude", "Sea of Solitude", "孤獨之海"},
};

// Any title is combined with any franchise. The title index enters masterTitleId as 180000 +
// franchise * 100 + title, which stays unique only while there are fewer than 100 titles.
constexpr std::array titles = {
    Words{"1", "1", "1"},
    Words{"4", "4", "4"},
    Words{"v", "V", "V"},
    Words{"heat", "Heat", "熱焰"},
    Words{"inquisition", "Inquisition", "異端審判"},
    Words{"andromeda", "Andromeda", "仙女座"},
    Words{"origins", "Origins", "序章"},
    Words{"payback", "Payback", "血債血償"},
    Words{"remastered", "Remastered", "重製版"},
    Words{"catalyst", "Catalyst", "關鍵催化"},
    Words{"hardline", "Hardline", "強硬路線"},
    Words{"rivals", "Rivals", "生死競速"},
    Words{"red-alert-3", "Red Alert 3", "紅色警戒 3"},
    Words{"garden-warfare-2", "Garden Warfare 2", "花園戰爭 2"},
    Words{"battlefront-ii", "Battlefront II", "戰場前線 II"},
    Words{"bad-company-2", "Bad Company 2", "惡名昭彰 2"},
};

// weight is the chance out of 100 that drawOffer picks this kind. editions must have four entries
// because drawOffer draws the edition with below(4).
struct OfferKind {
    std::string_view type;
    int weight; // out of 100
    std::array<Words, 4> editions;
};

// The weights must add up to 100 (34+30+8+9+3+5+4+4+3 = 100), or drawOffer's cumulative walk can
// run past the last kind for a high roll. writeOffer tests kinds by index (0 for base game, 3 for
// currency, 4 for subscription), so the order matters as well.
constexpr std::array kinds = {
    OfferKind{"Base Game",
              34,
              {Words{"standard-edition", "Standard Edition", "標準版"},
               Words{"deluxe-edition", "Deluxe Edition", "豪華版"},
               Words{"ultimate-edition", "Ultimate Edition", "終極版"},
               Words{"digital-deluxe-edition", "Digital Deluxe Edition", "數位豪華版"}}},
    OfferKind{"Extra Content",
              30,
              {Words{"season-pass", "Season Pass", "季票"},
               Words{"expansion-pack", "Expansion Pack", "資料片"},
               Words{"party-stuff", "Party Stuff &amp; More", "派對組合 &amp; 更多"},
               Words{"weapon-pack", "Weapon Pack", "武器包"}}},
    OfferKind{"Bundle",
              8,
              {Words{"bundle", "Bundle", "同捆包"}, Words{"collection", "Collection", "典藏合輯"},
               Words{"complete-bundle", "Complete Bundle", "完整同捆包"},
               Words{"starter-bundle", "Starter Bundle", "入門同捆包"}}},
    OfferKind{"Fictional Currency",
              9,
              {Words{"1000-points", "1000 Points", "1000 點數"},
               Words{"2200-coins", "2200 Coins", "2200 金幣"},
               Words{"5750-points", "5750 Points", "5750 點數"},
               Words{"12000-points", "12000 Points", "12000 點數"}}},
    OfferKind{"Subscription",
              3,
              {Words{"origin-access-basic", "Origin Access Basic", "Origin Access 基本會員"},
               Words{"origin-access-premier", "Origin Access Premier", "Origin Access 尊爵會員"},
               Words{"monthly", "Monthly Membership", "月費會員"},
               Words{"yearly", "Yearly Membership", "年費會員"}}},
    OfferKind{"DEMO",
              5,
              {Words{"demo", "Demo", "試玩版"}, Words{"free-demo", "Free Demo", "免費試玩版"},
               Words{"trial-demo", "Trial Demo", "體驗試玩版"},
               Words{"demo-2", "Demo 2", "試玩版 2"}}},
    OfferKind{"Alpha",
              4,
              {Words{"alpha", "Alpha", "Alpha 測試"},
               Words{"closed-alpha", "Closed Alpha", "封閉 Alpha 測試"},
               Words{"alpha-access", "Alpha Access", "Alpha 資格"},
               Words{"alpha-2", "Alpha 2", "Alpha 測試 2"}}},
    OfferKind{"Beta",
              4,
              {Words{"beta", "Beta", "Beta 測試"},
               Words{"open-beta", "Open Beta", "公開 Beta 測試"},
               Words{"beta-access", "Beta Access", "Beta 資格"},
               Words{"beta-2", "Beta 2", "Beta 測試 2"}}},
    OfferKind{"Virtual Good",
              3,
              {Words{"skin-pack", "Skin Pack", "外觀組合"}, Words{"avatar", "Avatar", "頭像"},
               Words{"booster", "Booster", "加成道具"}, Words{"emblem", "Emblem", "徽章"}}},
};

// drawOffer chooses these by index: 0 for most offers, and 3 only for indices that are 7 modulo
// 1000. Reordering would change both the mix and which subtype is the rare one.
constexpr std::array subTypes = {
    std::string_view{"Normal Game"},           std::string_view{"Limited Trial"},
    std::string_view{"Game Time Trial"},       std::string_view{"On the House"},
    std::string_view{"Limited Weekend Trial"}, std::string_view{"Free to Play"},
};

// An offer takes a run of consecutive entries starting at localeStart and wraps past the end, so
// the order of this table decides which locales appear together.
constexpr std::array locales = {
    std::string_view{"en_US"}, std::string_view{"zh_TW"}, std::string_view{"zh_CN"},
    std::string_view{"ja_JP"}, std::string_view{"ko_KR"}, std::string_view{"de_DE"},
    std::string_view{"fr_FR"}, std::string_view{"es_ES"}, std::string_view{"it_IT"},
    std::string_view{"pl_PL"}, std::string_view{"pt_BR"}, std::string_view{"ru_RU"},
    std::string_view{"nl_NL"}, std::string_view{"th_TH"},
};

// Compact JSON writer that keeps track of the commas.
class Writer {
public:
    // Appends to the caller's string, which must outlive the Writer. Nothing is cleared, so output
    // continues after whatever the string already holds.
    explicit Writer(std::string& out) : out_(out) {}

    // Pushes a fresh "first" flag so the first member inside gets no comma. Every begin needs its
    // matching end, which pops the flag; an unmatched end would pop another container's flag.
    void beginObject() {
        separate();
        out_ += '{';
        first_.push_back(true);
    }
    // Adds no comma. The comma before the next sibling comes from that sibling's own separate()
    // call.
    void endObject() {
        out_ += '}';
        first_.pop_back();
    }
    void beginArray() {
        separate();
        out_ += '[';
        first_.push_back(true);
    }
    void endArray() {
        out_ += ']';
        first_.pop_back();
    }
    // The name is written without escaping. afterKey_ tells the value that follows not to add a
    // comma, since the key has already taken its place in the list.
    void key(std::string_view name) {
        separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        afterKey_ = true;
    }
    // `raw` is already escaped for JSON.
    void string(std::string_view raw) {
        separate();
        out_ += '"';
        out_ += raw;
        out_ += '"';
    }
    // The text goes out as it is, so it must already be valid JSON, such as a number, null or
    // true.
    void bare(std::string_view text) {
        separate();
        out_ += text;
    }
    void boolean(bool value) { bare(value ? "true" : "false"); }
    void null() { bare("null"); }
    void member(std::string_view name, std::string_view raw) {
        key(name);
        string(raw);
    }
    void memberBare(std::string_view name, std::string_view text) {
        key(name);
        bare(text);
    }

private:
    // A value right after a key gets no comma. Otherwise the innermost container's flag decides:
    // no comma for its first item and a comma for each later one. Tracing {"a":1,"b":2}: key a is
    // first, so no comma and the flag clears; value 1 follows a key and is skipped; key b then
    // writes a comma. At top level the stack is empty and nothing is ever written.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) {
                out_ += ',';
            }
            first_.back() = false;
        }
    }

    std::string& out_;
    // One flag per open container, true until the container receives its first item.
    std::vector<bool> first_;
    bool afterKey_ = false;
};

std::string decimal(long long value) {
    return std::to_string(value);
}

// Always midnight UTC in ISO 8601 form, for example 2012-03-07T00:00:00Z.
std::string date(int year, int month, int day) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00Z", year, month, day);
    return text;
}

// Formats cents as whole units with two decimals: 1299 becomes "12.99" and 99 becomes "0.99".
// Callers here only pass values that are not negative.
std::string price(int cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
    return text;
}

// Writes the first character of a UTF-8 text as a \uXXXX escape, the rest as it is.
std::string escapeFirstCharacter(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Only a leading three-byte UTF-8 sequence, one whose lead byte has the form 1110xxxx, is
    // converted. Shorter texts, or texts that start with ASCII or another sequence length, come
    // back unchanged, and continuation bytes are not checked.
    if (text.size() < 3 || (byte(0) & 0xF0) != 0xE0) {
        return std::string(text);
    }
    const unsigned code = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    return escape + std::string(text.substr(3));
}

// Everything one offer needs, drawn before anything is written so that both languages consume
// the same random numbers.
struct Draw {
    // Indices into the tables above, plus the date parts and the price in cents. drawOffer sets
    // their ranges.
    int franchise, title, kind, edition, subType, year, month, day, cents;
    int localeStart, localeCount;
    int purchasable, discount, giftable; // 0 "N", 1 "Y", 2 missing
    bool noLocales, noPlatforms, noDisplayName, noItemName, macPlatform, rowItem, bracketName;
    bool escapeName, questionMark, extraQuote;
    int duplicateOf; // index of an earlier offer whose id this one repeats, or -1
};

// Draws in a fixed order, and both languages use the same draws. Adding, removing or reordering a
// draw shifts every later offer, so the whole catalog changes for a given seed. The only draws
// that depend on earlier results are those for duplicateOf: percent is drawn only after index 10,
// and below only when percent is true.
Draw drawOffer(Random& random, int index) {
    Draw d{};
    d.franchise = random.below(static_cast<int>(franchises.size()));
    d.title = random.below(static_cast<int>(titles.size()));
    // The kind is chosen by cumulative weights. A roll of 40 passes Base Game (40 ≥ 34, leaving 6)
    // and stops at Extra Content (6 < 30). Rolls 0..33 give kind 0.
    int roll = random.below(100);
    d.kind = 0;
    while (roll >= kinds[static_cast<std::size_t>(d.kind)].weight) {
        roll -= kinds[static_cast<std::size_t>(d.kind)].weight;
        ++d.kind;
    }
    d.edition = random.below(4);
    // A store gives away only a handful of games at a time: about one offer in a thousand is
    // "On the House", so the free-games message stays short at any catalog size.
    const int subRoll = random.below(100);
    // Indices 7, 1007, 2007, … are forced to subtype 3, which the roll never produces. Otherwise
    // subRoll maps 0–79 to 0, 80–86 to 1, 87–91 to 2, 92–96 to 4 and 97–99 to 5. subRoll is drawn
    // even when the index forces the choice, so the stream stays aligned.
    d.subType = index % 1000 == 7 ? 3
                : subRoll < 80    ? 0
                : subRoll < 87    ? 1
                : subRoll < 92    ? 2
                : subRoll < 97    ? 4
                                  : 5;
    // Years fall in 2008..2021. Days stop at 28, so every drawn date exists in every month.
    d.year = 2008 + random.below(14);
    d.month = 1 + random.below(12);
    d.day = 1 + random.below(28);
    // Prices always end in 99 cents: 0.99, 1.99, … up to 79.99.
    d.cents = 99 + 100 * random.below(80);
    d.localeStart = random.below(static_cast<int>(locales.size()));
    // 1..14 locales, so the wrapped run visits each locale at most once.
    d.localeCount = 1 + random.below(static_cast<int>(locales.size()));
    // One roll gives three outcomes: below `missing` gives 2 (the member is omitted), the next
    // `yes` values give 1 ("Y"), and the rest give 0 ("N"). For flag(70, 3), rolls 0–2 are
    // missing, 3–72 are yes and 73–99 are no.
    const auto flag = [&](int yes, int missing) {
        const int r = random.below(100);
        return r < missing ? 2 : r < missing + yes ? 1 : 0;
    };
    d.purchasable = flag(70, 3);
    d.discount = flag(40, 5);
    d.giftable = flag(50, 8);
    d.noLocales = random.percent(7);
    d.noPlatforms = random.percent(3);
    d.noDisplayName = random.percent(2);
    d.noItemName = random.percent(2);
    d.macPlatform = random.percent(15);
    d.rowItem = random.percent(12);
    d.bracketName = random.percent(30);
    d.escapeName = random.percent(10);
    d.questionMark = random.percent(3);
    d.extraQuote = random.percent(5);
    // About 2% of offers after index 10 repeat the id of any earlier offer. That earlier offer may
    // itself be a duplicate, but its id was already copied when it was written, so the chain
    // always ends in an original id.
    d.duplicateOf = index > 10 && random.percent(2) ? random.below(index) : -1;
    return d;
}

// Both languages start from the same Draw. Only Chinese names get the bracket or colon forms and
// the escaped first character, only English names get the quoted "Limited" (written as \\\" so the
// JSON string holds \"), and both may end in a question mark.
std::string displayName(const Draw& d, bool chinese) {
    const Words& franchise = franchises[static_cast<std::size_t>(d.franchise)];
    const Words& title = titles[static_cast<std::size_t>(d.title)];
    const Words& edition =
        kinds[static_cast<std::size_t>(d.kind)].editions[static_cast<std::size_t>(d.edition)];
    std::string name;
    if (chinese) {
        std::string game = std::string(franchise.chinese) + " " + std::string(title.chinese);
        if (d.escapeName) {
            game = escapeFirstCharacter(game);
        }
        // With bracketName the result is 《game》edition; without it, a full-width colon joins game
        // and edition.
        name = d.bracketName ? "《" + game + "》" + std::string(edition.chinese)
                             : game + "：" + std::string(edition.chinese);
    } else {
        name = std::string(franchise.english) + " " + std::string(title.english) + ": " +
               std::string(edition.english);
        if (d.extraQuote) {
            name += " \\\"Limited\\\"";
        }
    }
    if (d.questionMark) {
        name += "?";
    }
    return name;
}

void writeOffer(Writer& w, const Draw& d, int index, bool chinese, GeneratedOffer& offer,
                const std::vector<GeneratedOffer>& earlier) {
    const Words& franchise = franchises[static_cast<std::size_t>(d.franchise)];
    const Words& title = titles[static_cast<std::size_t>(d.title)];
    const OfferKind& kind = kinds[static_cast<std::size_t>(d.kind)];
    const Words& edition = kind.editions[static_cast<std::size_t>(d.edition)];
    // 1000000 + 7 * index, so index 3 gives "1000021". It is distinct per index, which keeps ids,
    // finance ids, image paths and software ids apart except through duplicateOf.
    const std::string serial = decimal(1000000 + index * 7);

    // A duplicate copies only the id. Its path, names and flags still come from its own draw.
    offer.offerId = d.duplicateOf >= 0 ? earlier[static_cast<std::size_t>(d.duplicateOf)].offerId
                                       : "Origin.OFR.50." + serial;
    offer.offerType = std::string(kind.type);
    offer.offerPath = std::string("/") + std::string(franchise.slug) + "/" +
                      std::string(franchise.slug) + "-" + std::string(title.slug) + "/" +
                      std::string(edition.slug);
    if (!d.noItemName) {
        offer.itemName = std::string(franchise.slug) + " " + std::string(title.slug) + " " +
                         std::string(edition.slug) + (d.rowItem ? " ROW " : " ") + serial;
    }
    offer.subType = std::string(subTypes[static_cast<std::size_t>(d.subType)]);
    if (!d.noDisplayName) {
        offer.displayName = displayName(d, chinese);
    }
    if (!d.noPlatforms) {
        // releaseDate is the PCWIN platform's date, so it is filled only when platforms are
        // written. Offers without platforms leave it empty.
        offer.releaseDate = date(d.year, d.month, d.day);
    }
    if (!d.noLocales) {
        for (int k = 0; k < d.localeCount; ++k) {
            // The run wraps modulo the table size: start 12 with count 4 gives indices 12, 13, 0,
            // 1.
            offer.softwareLocales.emplace_back(locales[static_cast<std::size_t>(
                (d.localeStart + k) % static_cast<int>(locales.size()))]);
        }
    }
    // Only called for flags that are not 2; the missing case drops the member instead.
    const auto yesNo = [](int flag) { return flag == 1 ? "Y" : "N"; };
    offer.purchasable = d.purchasable == 1;
    offer.discount = d.discount == 1;
    offer.giftable = d.giftable == 1;

    w.beginObject();
    w.member("offerId", offer.offerId);
    w.member("offerType", offer.offerType);
    w.member("offerPath", offer.offerPath);
    // The member is left out together with the empty itemName, so the JSON and the GeneratedOffer
    // agree.
    if (!d.noItemName) {
        w.member("itemName", offer.itemName);
    }
    w.member("gameDistributionSubType", offer.subType);
    w.member("masterTitleId", decimal(180000 + d.franchise * 100 + d.title));
    w.member("contentId", decimal(1030000 + index));
    w.member("projectNumber", decimal(300000 + index % 977));
    w.member("financeId", "FIN-" + serial);
    w.member("gameNameFacetKey", std::string(franchise.slug) + "-" + std::string(title.slug));
    w.member("gameEditionTypeFacetKey", std::string(edition.slug));
    w.member("franchiseFacetKey", std::string(franchise.slug));
    w.member("publisherFacetKey", d.franchise % 3 == 0 ? "Electronic Arts" : "EA Partners");
    w.member("developerFacetKey", d.franchise % 2 == 0 ? "DICE" : "Maxis");
    w.member("genreFacetKey", d.kind % 2 == 0 ? "Shooter,Action" : "Simulation");
    w.member("platformFacetKey", d.macPlatform ? "PC/Mac" : "PC");
    // Currency offers (kind 3) are the only kind written as not downloadable.
    w.memberBare("isDownloadable", d.kind == 3 ? "false" : "true");
    w.key("suppressedOfferIds");
    w.beginArray();
    // Each offer gets index % 3 suppressed ids, from zero to two, and every offer uses the same
    // ids starting at 900000.
    for (int k = 0; k < index % 3; ++k) {
        w.string("Origin.OFR.50." + decimal(900000 + k));
    }
    w.endArray();
    w.member("revenueModel", d.kind == 4 ? "SUBSCRIPTION" : "FULL_GAME");
    w.memberBare("storeGroupId", "null");
    w.member("originDisplayType", d.kind == 0 ? "Full Game" : "Addon");
    w.memberBare("weight", decimal(index % 500));
    // 300 + index % 200 cents, so the rating runs from "3.00" to "4.99".
    w.memberBare("rating", price(300 + index % 200));

    w.key("i18n");
    w.beginObject();
    if (!d.noDisplayName) {
        w.member("displayName", offer.displayName);
    }
    w.member("shortDescription",
             chinese ? "立即體驗\\n最新內容，盡在「" + std::string(franchise.chinese) + "」。"
                     : "Play \\\"" + std::string(franchise.slug) + "\\\" now.\\nNew content.");
    w.member("longDescription",
             chinese ? "<p>完整說明 &amp; 特色</p>" : "<p>Full description &amp; features</p>");
    w.member("officialSiteURL", "https://www.example.com/" + std::string(franchise.slug));
    w.member("eulaURL", "https://www.example.com/eula");
    w.member("packArtSmall", "https://images.example.com/" + serial + "/63x89.jpg");
    w.member("packArtMedium", "https://images.example.com/" + serial + "/142x200.jpg");
    w.member("packArtLarge", "https://images.example.com/" + serial + "/231x326.jpg");
    w.member("systemRequirements", "OS: 64-bit Windows 10\\r\\nRAM: 8GB");
    w.member("franchisePageLink", std::string("/") + std::string(franchise.slug));
    w.memberBare("gameForumURL", "null");
    w.member("gameManualURL", "");
    w.memberBare("preAnnouncementDisplayDate", "null");
    w.member("ratingSystemIcon", "https://images.example.com/esrb/M.png");
    w.member("onlineDisclaimer", chinese ? "需要網路連線" : "Online connection required");
    w.endObject();

    w.key("countries");
    w.beginObject();
    // A missing flag (2) drops the member, so readers must cope with its absence. GeneratedOffer
    // records a missing flag as false.
    if (d.purchasable != 2) {
        w.member("isPurchasable", yesNo(d.purchasable));
    }
    if (d.discount != 2) {
        w.member("hasSubscriberDiscount", yesNo(d.discount));
    }
    if (d.giftable != 2) {
        w.member("giftable", yesNo(d.giftable));
    }
    w.member("countryCurrency", "USD");
    w.memberBare("catalogPrice", price(d.cents));
    w.key("catalogPriceA");
    w.beginArray();
    // Full price, then half price with integer division: 199 cents gives 99 and so "0.99".
    w.bare(price(d.cents));
    w.bare(price(d.cents / 2));
    w.endArray();
    // In stock only when purchasable drew "Y"; a missing flag counts as not in stock.
    w.memberBare("inStock", d.purchasable == 1 ? "true" : "false");
    w.member("isDownloadable", "Y");
    w.memberBare("originSubscriberPrice", "null");
    w.endObject();

    if (!d.noPlatforms) {
        w.key("platforms");
        w.beginArray();
        // Always PCWIN, plus MAC when macPlatform is set. The MAC entry is released one year
        // later.
        for (int p = 0; p < (d.macPlatform ? 2 : 1); ++p) {
            w.beginObject();
            w.member("platform", p == 0 ? "PCWIN" : "MAC");
            w.member("releaseDate", p == 0 ? offer.releaseDate : date(d.year + 1, d.month, d.day));
            // Downloads start one day before release. Day 1 stays at day 1 instead of rolling back
            // into the previous month.
            w.member("downloadStartDate", date(d.year, d.month, d.day > 1 ? d.day - 1 : 1));
            w.member("useEndDate", "2099-12-31T00:00:00Z");
            w.member("originDisplayType", d.kind == 0 ? "Full Game" : "Expansion");
            w.memberBare("multiPlayerId", "null");
            w.memberBare("achievementSetOverride", "null");
            w.memberBare("executePathOverride", "null");
            w.memberBare("showSubsSaveGameWarning", "false");
            w.member("softwareId", "SW" + serial);
            w.key("cloudSaveConfigurationOverride");
            w.beginArray();
            w.endArray();
            w.member("trialLaunchDuration", "");
            w.endObject();
        }
        w.endArray();
    }

    if (!d.noLocales) {
        w.key("softwareLocales");
        w.beginArray();
        for (const std::string& locale : offer.softwareLocales) {
            w.string(locale);
        }
        w.endArray();
    }

    w.key("vault");
    w.beginObject();
    // Only base games (kind 0) at indices divisible by 4 are vault games.
    w.memberBare("isVaultGame", d.kind == 0 && index % 4 == 0 ? "true" : "false");
    w.member("vaultEntitlementId", "");
    w.memberBare("upgradeOfferId", "null");
    w.endObject();

    w.key("mdmHierarchies");
    w.beginObject();
    w.key("primary");
    w.beginObject();
    w.member("franchise", std::string(franchise.slug));
    w.member("game", std::string(title.slug));
    w.memberBare("gameEditionId", decimal(d.edition + 1));
    w.endObject();
    w.endObject();

    w.key("ratings");
    w.beginObject();
    w.key("ESRB");
    w.beginObject();
    w.member("rating", d.kind == 0 ? "M" : "T");
    w.key("descriptors");
    w.beginArray();
    w.string("Blood");
    w.string("Violence");
    w.endArray();
    w.endObject();
    w.endObject();

    w.key("dimensions");
    w.beginObject();
    w.memberBare("width", decimal(231));
    w.memberBare("height", decimal(326));
    w.endObject();
    w.endObject();
}

} // namespace

// A negative or zero offer count gives {"offers":[],"totalCount":0}. The reserve only sizes the
// buffers ahead of time and does not affect the output.
GeneratedCatalog generateCatalog(const CatalogOptions& options) {
    GeneratedCatalog catalog;
    const int count = options.offers > 0 ? options.offers : 0;
    catalog.offers.reserve(static_cast<std::size_t>(count));
    catalog.json.reserve(static_cast<std::size_t>(count) * 3200 + 64);
    // The user's seed is XORed into a fixed mask, so different seeds start from different states.
    Random random(0x5EED0000ULL ^ options.seed);
    Writer w(catalog.json);
    w.beginObject();
    w.key("offers");
    w.beginArray();
    for (int i = 0; i < count; ++i) {
        const Draw draw = drawOffer(random, i);
        GeneratedOffer offer;
        // The offer is pushed only after writeOffer returns, so `earlier` holds exactly the
        // preceding offers when a duplicate looks back.
        writeOffer(w, draw, i, options.chineseNames, offer, catalog.offers);
        catalog.offers.push_back(std::move(offer));
    }
    w.endArray();
    // Written after the array closes. It counts every offer, duplicates included.
    w.memberBare("totalCount", decimal(count));
    w.endObject();
    return catalog;
}

} // namespace pricewren
