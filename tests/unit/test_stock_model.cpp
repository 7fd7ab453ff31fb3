/*
 * Tests the stock model classes: display-language choice and cached names, price steps looked up
 * in the published list's spread tables, equality, hashing and ordering by code, and copy and
 * archive behaviour of KLStock, KLSymbol and KLWarrant. Smaller value types (price levels, bonds,
 * news) are covered too. makeStock builds stocks, and publish installs a KLStockList in the shared
 * KLDataCenter, which priceStep and initWithCode read at call time. The display language is
 * process-wide state set through KLStock::setDisplayLanguage, so tests that check names set it
 * first.
 */
#include "model/KLBondSimple.h"
#include "model/KLQuotationStock.h"
#include "model/KLStock.h"
#include "model/KLStockList.h"
#include "model/KLSymbol.h"
#include "model/KLWarrant.h"
#include "model/SLNews.h"
#include "model/SLPriceOption.h"
#include "service/KLDataCenter.h"

#include <QCborArray>
#include <QTimeZone>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Sets all three names. The spread key defaults to table "1" and the unit to 100; no price is set.
KLStockRef makeStock(const QString& code, const QString& en, const QString& zh, const QString& hk,
                     const QString& spreadKey = QStringLiteral("1"), uint32_t unit = 100) {
    auto s = std::make_shared<KLStock>();
    s->setCode(code);
    s->setEnglishName(en);
    s->setSimplifiedName(zh);
    s->setTraditionalName(hk);
    s->setSpreadKey(spreadKey);
    s->setUnit(unit);
    return s;
}

// Publishes a list with the given stocks and the spread tables "1" (three bands) and "2" (empty).
void publish(const QList<KLStockRef>& stocks) {
    auto list = std::make_shared<KLStockList>();
    for (const auto& s : stocks)
        list->stocks.insert(s->code(), s);
    // Each pair is a bound and the step used for prices above it. At or below the first bound,
    // 250, the step is 1.
    list->spreads.insert(QStringLiteral("1"), {{250, 5}, {500, 10}, {10000, 20}});
    list->spreads.insert(QStringLiteral("2"), {});
    KLDataCenter::defaultCenter()->setStockList(list);
}

// The first entry that is exactly en, zh-Hans or zh-Hant decides, giving 0, 1 or 2; fr is skipped.
// Tags with a region, such as zh-Hans-CN or zh-TW, are not recognised, so the previous value
// stands, as it does for an empty list.
TEST(KLStock, DisplayLanguageFromPreferred) {
    const struct {
        QStringList preferred;
        int previous, language;
    } cases[] = {
        {{"fr", "zh-Hant", "en"}, 0, 2}, {{"zh-Hans"}, 2, 1},     {{"en", "zh-Hans"}, 1, 0},
        {{"zh-Hans-CN"}, 2, 2},          {{"de", "zh-TW"}, 1, 1}, {{}, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KLStock::displayLanguageFromPreferred(c.preferred, c.previous), c.language)
            << c.preferred.join(',').toStdString();
}

TEST(KLStock, NameFollowsTheDisplayLanguageOnceAndIsKept) {
    const auto tencent = [] { return makeStock("00700", "TENCENT", "腾讯控股", "騰訊控股"); };
    const struct {
        int language;
        const char* name;
    } cases[] = {{KLStock::DisplayEnglish, "TENCENT"},
                 {KLStock::DisplaySimplified, "腾讯控股"},
                 {KLStock::DisplayTraditional, "騰訊控股"}};
    for (const auto& c : cases) {
        KLStock::setDisplayLanguage(c.language);
        EXPECT_EQ(KLStock::displayLanguage(), c.language);
        EXPECT_EQ(tencent()->name(), QString::fromUtf8(c.name));
    }

    // name() takes the language in force at its first call and stores it. setName replaces it,
    // description joins symbol and name with a space, and symbol appends .HK to the code.
    KLStock::setDisplayLanguage(KLStock::DisplaySimplified);
    const KLStockRef stock = tencent();
    EXPECT_EQ(stock->name(), "腾讯控股");
    KLStock::setDisplayLanguage(KLStock::DisplayEnglish);
    EXPECT_EQ(stock->name(), "腾讯控股"); // computed once, kept
    EXPECT_EQ(stock->copy()->name(), "腾讯控股");
    stock->setName("Tencent Holdings");
    EXPECT_EQ(stock->name(), "Tencent Holdings");
    EXPECT_EQ(stock->description(), "00700.HK Tencent Holdings");
    EXPECT_EQ(stock->symbol(), "00700.HK");
}

TEST(KLStock, PriceStepWalksTheSpreadTable) {
    const KLStockRef stock = makeStock("00001", "CKH", "长和", "長和");
    publish({stock});
    // 251 lies above bound 250, so it takes 5. 501 takes 10. Anything above 10000 takes 20,
    // however large.
    const struct {
        int32_t price, step;
    } cases[] = {
        {0, 1},   {1, 1},   {250, 1}, // at or below the first bound
        {251, 5}, {500, 5}, {501, 10}, {10000, 10}, {10001, 20}, {99999999, 20},
    };
    for (const auto& c : cases) {
        stock->setPrice(c.price);
        stock->setPriceStep(12345); // never read back
        EXPECT_EQ(stock->priceStep(), c.step) << c.price;
    }

    // An empty or unknown table falls back to step 1, but an empty key gives 0.
    stock->setSpreadKey("2"); // empty table
    EXPECT_EQ(stock->priceStep(), 1);
    stock->setSpreadKey("9"); // not in the list
    EXPECT_EQ(stock->priceStep(), 1);
    stock->setSpreadKey({});
    EXPECT_EQ(stock->priceStep(), 0);

    // Read from the list published now, not the one at creation.
    stock->setSpreadKey("1");
    stock->setPrice(300);
    auto list = std::make_shared<KLStockList>();
    list->spreads.insert("1", {{100, 7}});
    // Price 300 lies above the new list's only bound, 100, so the step is 7.
    KLDataCenter::defaultCenter()->setStockList(list);
    EXPECT_EQ(stock->priceStep(), 7);
}

TEST(KLStock, EqualityHashOrderAndCopy) {
    const KLStockRef a = makeStock("00700", "TENCENT", "腾讯", "騰訊", "3", 100);
    a->setPrice(3000);
    a->setKeywords({"TX"});
    auto symbol = std::make_shared<KLSymbol>();
    symbol->setCode("00700");

    EXPECT_TRUE(a->isEqual(symbol.get()));  // a subclass with the same code
    EXPECT_FALSE(symbol->isEqual(a.get())); // a symbol only equals symbols
    EXPECT_TRUE(symbol->isEqual(symbol->copy().get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_FALSE(a->isEqual(makeStock("00701", "", "", "").get()));
    // hash is the code read as a number, so 00700 gives 700, and a code with a letter, x1, gives
    // 0.
    EXPECT_EQ(a->hash(), 700u);
    EXPECT_EQ(makeStock("x1", "", "", "")->hash(), 0u);
    // compare orders codes as text: 00700 comes before 00701 (-1), and "1" sorts after "00700" (1)
    // because '1' > '0'.
    EXPECT_EQ(a->compare(*makeStock("00701", "", "", "")), -1);
    EXPECT_EQ(a->compare(*symbol), 0);
    EXPECT_EQ(makeStock("1", "", "", "")->compare(*a), 1);
    EXPECT_TRUE(KLStockRefEqual()(a, symbol));
    EXPECT_EQ(KLStockRefHash()(a), KLStockRefHash()(symbol));

    KLStock::setDisplayLanguage(KLStock::DisplayEnglish);
    symbol->setPrice(3300);
    symbol->setUnit(500);
    symbol->setSpreadKey("1");
    symbol->setEnglishName("TENCENT");
    // The copy keeps the class, code, unit and spread key but drops price, the separate language
    // names and keywords. Its name equals the English name in force although englishName is empty,
    // so the name is resolved while copying.
    const KLStockRef copy = symbol->copy();
    ASSERT_TRUE(std::dynamic_pointer_cast<KLSymbol>(copy)); // same class
    EXPECT_EQ(copy->code(), "00700");
    EXPECT_EQ(copy->name(), "TENCENT");
    EXPECT_EQ(copy->unit(), 500u);
    EXPECT_EQ(copy->spreadKey(), "1");
    EXPECT_EQ(copy->price(), 0);
    EXPECT_TRUE(copy->englishName().isEmpty());
    EXPECT_TRUE(copy->keywords().isEmpty());
    EXPECT_TRUE(std::dynamic_pointer_cast<KLWarrant>(KLWarrant().copy()));
}

TEST(KLSymbol, InitWithCodeCopiesTheListEntry) {
    KLStock::setDisplayLanguage(KLStock::DisplayTraditional);
    const KLStockRef listed = makeStock("00005", "HSBC", "汇丰控股", "滙豐控股", "1", 400);
    listed->setKeywords({"HSBC"});
    publish({listed});

    // Looks the code up exactly in the published list. The symbol takes the name for the
    // traditional setting, the unit and the spread key, but not keywords; 5 does not find 00005.
    const KLSymbolRef symbol = KLSymbol::initWithCode("00005");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->code(), "00005");
    EXPECT_EQ(symbol->name(), "滙豐控股");
    EXPECT_EQ(symbol->unit(), 400u);
    EXPECT_EQ(symbol->spreadKey(), "1");
    EXPECT_TRUE(symbol->keywords().isEmpty());

    EXPECT_FALSE(KLSymbol::initWithCode("99999"));
    EXPECT_FALSE(KLSymbol::initWithCode("5"));
}

// change is price minus previous close, whichever setter runs last. percent is change over close
// times 100 in float, and 0 when the close is zero or negative; 1/3*100 gives 33.333336f.
TEST(KLSymbol, ChangeFollowsPriceAndPreviousClose) {
    const struct {
        int32_t previousClose, price, change;
        float percent;
    } cases[] = {
        {3000, 3300, 300, 10.0f},
        {3000, 2700, -300, -10.0f},
        {0, 500, 500, 0.0f},
        {-5, 100, 105, 0.0f},
        {3, 4, 1, 33.333336f},           // single precision
        {INT32_MAX, INT32_MIN, 1, 0.0f}, // wraps like the field
    };
    for (const auto& c : cases) {
        KLSymbol byPrice, byClose;
        byPrice.setPreviousClose(c.previousClose);
        byPrice.setPrice(c.price);
        byClose.setPrice(c.price);
        byClose.setPreviousClose(c.previousClose);
        for (const KLSymbol* s : {&byPrice, &byClose}) {
            EXPECT_EQ(s->change(), c.change) << c.previousClose << " " << c.price;
            // The wrapped case checks only the change, not the percent.
            if (c.previousClose == INT32_MAX) continue;
            EXPECT_EQ(s->percentChange(), c.percent) << c.previousClose << " " << c.price;
        }
    }
}

TEST(KLStockArchive, KeysAndRoundTrip) {
    const KLStockRef stock = makeStock("00700", "TENCENT", "腾讯控股", "騰訊控股", "1", 100);
    stock->setKeywords({"TX", "TXKG"});
    stock->setPrice(3250);
    const QCborMap archive = stock->archive();
    QStringList keys;
    for (const auto& key : archive.keys())
        keys << key.toString();
    // Seven keys, in this order; price has none.
    EXPECT_EQ(keys, (QStringList{"en", "zh", "hk", "unit", "keywords", "code", "sp"}));

    const KLStockRef back = KLStock::initWithCoder(archive);
    EXPECT_EQ(back->code(), "00700");
    EXPECT_EQ(back->englishName(), "TENCENT");
    EXPECT_EQ(back->simplifiedName(), "腾讯控股");
    EXPECT_EQ(back->traditionalName(), "騰訊控股");
    EXPECT_EQ(back->unit(), 100u);
    EXPECT_EQ(back->keywords(), (QStringList{"TX", "TXKG"}));
    EXPECT_EQ(back->spreadKey(), "1");
    EXPECT_EQ(back->price(), 0); // not archived

    // The older single keyword text, used only when "keywords" is absent.
    QCborMap old = archive;
    old.remove(QStringLiteral("keywords"));
    old.insert(QStringLiteral("keyword"), QStringLiteral("TX;TENCENT;"));
    // The old text is split on ';', so its trailing ';' yields an empty last keyword.
    EXPECT_EQ(KLStock::initWithCoder(old)->keywords(), (QStringList{"TX", "TENCENT", ""}));
    QCborMap both = archive;
    both.insert(QStringLiteral("keyword"), QStringLiteral("OLD"));
    EXPECT_EQ(KLStock::initWithCoder(both)->keywords(), (QStringList{"TX", "TXKG"}));
}

TEST(KLStockArchive, SymbolQuotationStockAndWarrant) {
    KLSymbol symbol;
    symbol.setCode("00700");
    symbol.setPreviousClose(3000);
    symbol.setPrice(3300);
    symbol.setOldPrice(3200);
    symbol.setHigh(3400);
    symbol.setLow(2900);
    symbol.setTurnover(5000000000LL);
    symbol.setVolume(1500000);
    symbol.setChange(7); // restored as stored, after the price
    QCborMap archive = symbol.archive();
    QStringList keys;
    for (const auto& key : archive.keys())
        keys << key.toString();
    // mid(7) skips the seven stock keys checked in the archive-keys test, leaving the symbol's own
    // fields in their order.
    EXPECT_EQ(keys.mid(7), (QStringList{"previousClose", "price", "oldPrice", "high", "low", "turnover",
                                        "volume", "change", "percentChange"}));
    const KLSymbolRef back = KLSymbol::initWithCoder(archive);
    EXPECT_EQ(back->code(), "00700");
    EXPECT_EQ(back->previousClose(), 3000);
    EXPECT_EQ(back->price(), 3300);
    EXPECT_EQ(back->oldPrice(), 3200);
    EXPECT_EQ(back->high(), 3400);
    EXPECT_EQ(back->low(), 2900);
    EXPECT_EQ(back->turnover(), 5000000000LL);
    EXPECT_EQ(back->volume(), 1500000);
    EXPECT_EQ(back->change(), 7);
    // change comes back as the stored 7, while percentChange reads 10, which matches 300 over
    // 3000.
    EXPECT_EQ(back->percentChange(), 10.0f);

    KLWarrant warrant;
    warrant.setCode("12345");
    // Values near the top of their unsigned ranges, and a negative delta, show fields survive the
    // round trip without narrowing or sign loss.
    warrant.setSecurityID(0xFEDCBA9876543210ULL);
    warrant.setStockType(3);
    warrant.setWarrantType(2);
    warrant.setPriceStrike(0xFFFFFFF0u);
    warrant.setMaturityDate(1767225600u);
    warrant.setConversionRatio(10000);
    warrant.setPriceLastClose(150);
    warrant.setDelta(-520);
    warrant.setPriceRecovery(28000);
    warrant.setStreetRatio(4500);
    warrant.setImpliedVolatility(3100000000u);
    const KLWarrantRef w = KLWarrant::initWithCoder(warrant.archive());
    EXPECT_EQ(w->code(), "12345");
    EXPECT_EQ(w->securityID(), 0xFEDCBA9876543210ULL);
    EXPECT_EQ(w->stockType(), 3);
    EXPECT_EQ(w->warrantType(), 2);
    EXPECT_EQ(w->priceStrike(), 0xFFFFFFF0u);
    EXPECT_EQ(w->maturityDate(), 1767225600u);
    EXPECT_EQ(w->conversionRatio(), 10000u);
    EXPECT_EQ(w->priceLastClose(), 150u);
    EXPECT_EQ(w->delta(), -520);
    EXPECT_EQ(w->priceRecovery(), 28000u);
    EXPECT_EQ(w->streetRatio(), 4500u);
    EXPECT_EQ(w->impliedVolatility(), 3100000000u);
    // A warrant archive has securityID and no percentChange key.
    EXPECT_TRUE(warrant.archive().contains(QStringLiteral("securityID")));
    EXPECT_FALSE(warrant.archive().contains(QStringLiteral("percentChange")));
}

TEST(SLPriceOption, DisplayStateAndCopy) {
    SLPriceOption level;
    // Both columns start at -1.
    EXPECT_EQ(level.clickedColumn(), -1);
    EXPECT_EQ(level.overColumn(), -1);
    level.setIndex(-3);
    level.setPrice(3250);
    level.setQuantity(12000);
    level.setOldQuantity(8000);
    level.setClickedColumn(1);
    level.setOverColumn(2);
    EXPECT_EQ(level.indexString(), "PriceOption-3"); // no translation installed: the key

    // The copy keeps index, price and quantity, but oldQuantity drops to 0 and both columns return
    // to -1.
    const SLPriceOptionRef copy = level.copy();
    EXPECT_EQ(copy->index(), -3);
    EXPECT_EQ(copy->price(), 3250);
    EXPECT_EQ(copy->quantity(), 12000u);
    EXPECT_EQ(copy->oldQuantity(), 0u);
    EXPECT_EQ(copy->clickedColumn(), -1);
    EXPECT_EQ(copy->overColumn(), -1);

    // The ref list is registered with QVariant, so levels travel in a record and come back as the
    // same pointers.
    const QVariantMap record{
        {QStringLiteral("KLPriceOptions"), QVariant::fromValue(QList<SLPriceOptionRef>{copy})}};
    EXPECT_EQ(record.value(QStringLiteral("KLPriceOptions")).value<QList<SLPriceOptionRef>>().value(0), copy);
}

TEST(KLWarrant, ChangeTypeAndDescription) {
    KLStock::setDisplayLanguage(KLStock::DisplayEnglish);
    KLWarrant warrant;
    warrant.setCode("12345");
    warrant.setEnglishName("HSBC CALL");
    warrant.setPriceLastClose(1000);
    warrant.setDelta(520);
    warrant.setConversionRatio(10000);
    auto dynamic = std::make_shared<KLWarrantDynamic>();
    dynamic->setPriceCurrent(900);
    warrant.setDynamic(dynamic);
    // The ratio is (current - last close) / last close, so (900 - 1000) / 1000 = -0.1. It is
    // recomputed on setDynamic, which is why the tests call setDynamic again after each change.
    EXPECT_FLOAT_EQ(warrant.percentChange(), -0.1f); // a ratio, below the last close
    EXPECT_EQ(warrant.dynamic(), dynamic);
    // delta 520, ratio 10000 and price 900 are shown divided by 1000: 0.520, 10.0 and 0.900.
    EXPECT_EQ(warrant.description(), "12345 HSBC CALL, 0.520, 10.0, 0.900");

    dynamic->setPriceCurrent(1250);
    warrant.setDynamic(dynamic);
    // (1250 - 1000) / 1000 = 0.25. A zero last close gives 0.
    EXPECT_FLOAT_EQ(warrant.percentChange(), 0.25f);
    warrant.setPriceLastClose(0);
    warrant.setDynamic(dynamic);
    EXPECT_EQ(warrant.percentChange(), 0.0f);

    const char* const types[] = {"认购", "认沽", "牛证", "熊证"};
    // Types 0 to 3 map to the four labels in order; type 4 gives a null string.
    for (uint8_t t = 0; t < 4; ++t) {
        warrant.setWarrantType(t);
        EXPECT_EQ(warrant.warrantTypeString(), QString::fromUtf8(types[t]));
    }
    warrant.setWarrantType(4);
    EXPECT_TRUE(warrant.warrantTypeString().isNull());
}

TEST(KLBondSimple, BuyAskRatioOnSettingTheBuyVolume) {
    KLBondSimple bond;
    bond.setVolumeAsk(300);
    bond.setVolumeBuy(200);
    // The rate is ask over buy, computed when the buy volume is set: 300 / 200 = 1.5.
    EXPECT_FLOAT_EQ(bond.volumeABRate(), 1.5f);
    bond.setVolumeAsk(100); // recomputed only with the buy volume
    EXPECT_FLOAT_EQ(bond.volumeABRate(), 1.5f);
    bond.setVolumeBuy(0);
    EXPECT_EQ(bond.volumeABRate(), 0.0f);
}

TEST(SLNews, FromDictionary) {
    const SLNewsRef news = SLNews::initWithDic(
        {{"title", "Results"}, {"target_url", "https://example.com/n/1"}, {"timestamp", 1709256600.5}});
    EXPECT_EQ(news->title(), "Results");
    EXPECT_EQ(news->link(), "https://example.com/n/1");
    EXPECT_EQ(news->date(), QDateTime(QDate(2024, 3, 1), QTime(1, 30, 0, 500), QTimeZone::utc()));
    // Without a timestamp, the date is invalid.
    EXPECT_FALSE(SLNews::initWithDic({{"title", "x"}})->date().isValid());
}

TEST(KLStock, TravelsInUserInfo) {
    const KLStockRef stock = makeStock("00700", "", "", "");
    KLSymbolRef symbol = std::make_shared<KLSymbol>();
    // Stock and symbol refs are registered metatypes, so they come back from QVariant as the same
    // pointers.
    const QVariantMap info{{"stock", QVariant::fromValue(stock)}, {"symbol", QVariant::fromValue(symbol)}};
    EXPECT_EQ(info.value("stock").value<KLStockRef>(), stock);
    EXPECT_EQ(info.value("symbol").value<KLSymbolRef>(), symbol);
}

} // namespace
