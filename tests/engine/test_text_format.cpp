/*
 * Table-driven checks of conversions between values and text: amounts, dates, query strings,
 * percent-encoding and Base64. Formatting rows pin exact strings, while parsing rows also cover
 * refused input, which comes back as an empty optional or, for Base64, as an error result.
 * Encoders are also run through their decoders, so the pair must agree. The date formatting tests
 * depend on the TZ variable of the process, so their fixture saves and restores it.
 */
#include "engine/io/text_format.h"

#include <limits>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace engine;

TEST(Money, FormsOfOneAmount) {
    struct Case {
        float value;
        const char* shortest;
        const char* twoDecimals;
        const char* whole;
        const char* grouped;
    };
    const Case cases[] = {
        {10.0f, "10", "10.00", "10", "10"},
        {9.5f, "9.5", "9.50", "10", "10"},
        {0.0f, "0", "0.00", "0", "0"},
        {-0.0f, "0", "0.00", "0", "0"},
        {0.1f, "0.1", "0.10", "0", "0"},
        {-5.25f, "-5.25", "-5.25", "-5", "-5"},
        {-0.4f, "-0.4", "-0.40", "0", "0"},
        {1e7f, "10000000", "10000000.00", "10000000", "10,000,000"},
        {0.125f, "0.125", "0.13", "0", "0"}, // an exact half rounds away from zero
        {2.5f, "2.5", "2.50", "3", "3"},
        {2.675f, "2.675", "2.67", "3", "3"}, // 2.675f is a little below 2.675
        {4470.0f, "4470", "4470.00", "4470", "4,470"},
        {-1234567.0f, "-1234567", "-1234567.00", "-1234567", "-1,234,567"},
        {999.999f, "999.999", "1000.00", "1000", "1,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortest);
        // The short form has just the digits that identify the float and no exponent, so 2.675f
        // reads "2.675" although two decimals give "2.67".
        EXPECT_EQ(ShortestDecimal(c.value), c.shortest);
        EXPECT_EQ(FixedDecimals(c.value, 2), c.twoDecimals);
        EXPECT_EQ(RoundedWhole(c.value), c.whole);
        EXPECT_EQ(GroupedWhole(c.value), c.grouped);
    }
    EXPECT_EQ(std::string(RUPEE_SIGN) + ShortestDecimal(9.5f), "\u20B99.5");
    EXPECT_EQ(std::string(RS_PREFIX) + FixedDecimals(5.5f + 2.0f, 2), "Rs. 7.50");
}

TEST(TextFormat, RupeesFromPaiseAreGroupedTheIndianWayWithTwoDigitsOfPaise) {
    struct Case {
        int64_t paise;
        const char* text;
    };
    // The last three rupee digits form one group and the digits before them go in pairs: 123456789
    // paise are 1234567 rupees and 89 paise, hence 12,34,567.89. INT64_MIN has no positive
    // counterpart in int64_t, so a plain negation would overflow on it.
    const Case cases[] = {
        {0, "\u20B90.00"},
        {5, "\u20B90.05"},
        {125050, "\u20B91,250.50"},
        {99999, "\u20B9999.99"},
        {100000, "\u20B91,000.00"},
        {10000000, "\u20B91,00,000.00"},
        {123456789, "\u20B912,34,567.89"},
        {-2500, "-\u20B925.00"},
        {INT64_MIN, "-\u20B992,23,37,20,36,85,47,758.08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRupees(c.paise), c.text) << c.paise;
}

// The sweep at the end goes up to 20,000 rupees. Its step of 7 shares no factor with 100, so all
// hundred paise endings come up.
TEST(TextFormat, BackendRupeesBecomeThePaisaTheyName) {
    struct Case {
        double rupees;
        // An empty optional means the amount was refused, which is different from 0, the result
        // for 0.004.
        std::optional<int64_t> paise;
    };
    // 19.99 * 100 falls just under 1999 in binary floating point, so truncating would lose a
    // paisa. Halves round away from zero, as 12.5 becoming 13 shows. 1e9 rupees are accepted and
    // 1e11 refused, so the limit lies between them.
    const Case cases[] = {
        {250.5, 25050},
        {1250.55, 125055},
        {0.1 + 0.2, 30},
        {19.99, 1999},
        {0.125, 13},
        {-0.125, -13},
        {0.004, 0},
        {1e9, 100000000000},
        {1e11, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaiseFromRupees(c.rupees), c.paise) << c.rupees;
    // Every whole-paise amount the backend can write comes back exactly.
    for (int64_t p = 0; p < 2000000; p += 7)
        ASSERT_EQ(PaiseFromRupees(static_cast<double>(p) / 100.0), p) << p;
}

// TZ belongs to the whole process, and a value left behind would shift local times in later tests.
// An empty `saved` means TZ was not set, which TearDown keeps apart from a TZ set to an empty
// string.
class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string at once, because a later setenv may invalidate the pointer that
        // getenv returned.
        if (const char* tz = std::getenv("TZ")) saved = tz;
    }
    void TearDown() override {
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library keeps its zone data between calls; tzset() makes it read the restored
        // value.
        tzset();
    }
    std::optional<std::string> saved;
};

TEST_F(LocalTime, BackendDatesInTheDevicesZone) {
    struct Case {
        const char* tz; // POSIX zone strings, so no zone database is needed
        const char* iso;
        const char* dateTime;
        const char* time;
    };
    // A POSIX offset is what must be added to local time to reach UTC, so "IST-5:30" is ahead of
    // UTC and "EST5" behind. For example, 03:00 at -0100 is 04:00 UTC, which is 11 PM of the day
    // before in EST5.
    const Case cases[] = {
        {"UTC0", "2025-03-05T14:30:00Z", "05 Mar 2025, 02:30 PM", "02:30 PM"},
        {"UTC0", "2025-03-05T00:05:00.123456Z", "05 Mar 2025, 12:05 AM", "12:05 AM"},
        {"UTC0", "2025-03-05T12:00:00+05:30", "05 Mar 2025, 06:30 AM", "06:30 AM"},
        {"UTC0", "2024-02-29 12:59", "29 Feb 2024, 12:59 PM", "12:59 PM"},
        // Near midnight in India: the day changes with the zone.
        {"IST-5:30", "2025-03-05T18:29:59.999Z", "05 Mar 2025, 11:59 PM", "11:59 PM"},
        {"IST-5:30", "2025-03-05T18:30:00Z", "06 Mar 2025, 12:00 AM", "12:00 AM"},
        // No offset means UTC; west of it the date goes back a year.
        {"EST5", "2025-01-01T03:00:00", "31 Dec 2024, 10:00 PM", "10:00 PM"},
        {"EST5", "2025-01-01T03:00:00-0100", "31 Dec 2024, 11:00 PM", "11:00 PM"},
        {"EST5", "2025-01-01", "31 Dec 2024, 07:00 PM", "07:00 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.iso);
        setenv("TZ", c.tz, 1);
        const auto at = ParseIsoDateTime(c.iso);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(FormatLocalDateTime(at->unixSeconds), c.dateTime);
        EXPECT_EQ(FormatLocalTime(at->unixSeconds), c.time);
    }
    // The fraction is kept apart from unixSeconds. That is why 18:29:59.999Z above still reads
    // 11:59 PM and does not round into the next day.
    EXPECT_EQ(ParseIsoDateTime("2025-03-05T00:05:00.123456Z")->milliseconds, 123);
}

TEST(IsoDateTime, RejectsWhatIsNotADate) {
    // The text must match to its very end and name a real day: "2023-02-29" fails where the leap
    // day of 2024 parses. Padded fields, a complete offset and digits after the dot are required
    // too.
    for (const char* text : {"", "yesterday", "2025-02-30T00:00:00Z", "2023-02-29", "2025-13-01",
                             "2025-03-05T24:00:00Z", "2025-03-05T14:60", "2025-03-05T14:30:00+5",
                             "2025-03-05T14:30:00Zjunk", "2025-3-5", "2025-03-05T14:30:00.Z", "05/03/2025"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseIsoDateTime(text).has_value());
    }
}

TEST(Query, DecodesPlusPercentEmptyAndRepeatedKeys) {
    // A plus must become a space before escapes are decoded, or "%2B" would end up as a space as
    // well. The gap in "&&" adds no pair and the fragment is dropped, which leaves six pairs, both
    // gameId entries included.
    const QueryParams q =
        ParseQuery("ruvi://play?gameId=13&token=a+b%2Bc&empty=&flag&&gameId=99&name=%E2%82%B9%20x#frag=1");
    EXPECT_EQ(q.GetOr("gameId"), "13"); // the first of a repeated key
    EXPECT_EQ(q.GetAll("gameId"), (std::vector<std::string>{"13", "99"}));
    EXPECT_EQ(q.GetOr("token"), "a b+c");
    EXPECT_EQ(q.Get("empty"), std::optional<std::string>(""));
    EXPECT_EQ(q.Get("flag"), std::optional<std::string>(""));
    EXPECT_EQ(q.GetOr("name"), "\u20B9 x");
    EXPECT_FALSE(q.Has("frag"));
    EXPECT_FALSE(q.Has("missing"));
    EXPECT_EQ(q.Pairs().size(), 6u);

    EXPECT_EQ(ParseQuery("a=1&b=2").GetOr("b"), "2");
    EXPECT_TRUE(ParseQuery("https://example.org/path").Pairs().empty());
    EXPECT_TRUE(ParseQuery("").Pairs().empty());
}

TEST(Query, MalformedEscapesStayAndBrokenUtf8IsReplaced) {
    EXPECT_EQ(UrlDecode("100%zz%4"), "100%zz%4");
    EXPECT_EQ(UrlDecode("%FFok"), "\uFFFDok");
    EXPECT_EQ(UrlDecode("a+b", false), "a+b");
    // C3 needs a continuation byte and "(" is not one; ED A0 80 would be a surrogate, which UTF-8
    // forbids.
    EXPECT_TRUE(IsValidUtf8(ParseQuery("?k=%C3%28%ED%A0%80").GetOr("k")));
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(PercentEncode("Join me\nABC \u20B910 & more?"),
              "Join%20me%0AABC%20%E2%82%B910%20%26%20more%3F");
    EXPECT_EQ(PercentEncode("a-b.c_d~e09XZ"), "a-b.c_d~e09XZ");
    // The plus goes out as %2B, so UrlDecode, which reads a bare plus as a space, gives it back
    // unchanged.
    EXPECT_EQ(UrlDecode(PercentEncode("x/y+z %")), "x/y+z %");
}

TEST(Base64, KnownVectorsAndRoundTrip) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(std::string_view(plain)), encoded);
        auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, plain);
    }
    // The bytes include a zero, so the length must come from the string and not from a terminator.
    // 256 is one more than a multiple of three, so the encoding ends in padding.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    EXPECT_EQ(Base64Decode(Base64Encode(binary)).value_or(""), binary);
    EXPECT_EQ(Base64Decode(" Zm9v\r\nYmFy\n").value_or(""), "foobar");
}

TEST(Base64, BadInputIsAnError) {
    // In "Zg==" the last four bits of "g" are left over and zero. "Zh==" sets one of them and is
    // refused, though its full byte would also be "f".
    for (const char* text :
         {"Zg=", "Zg", "Z===", "Zm9v!", "Zh==", "Zm8h=", "Zg==Zg==", "=Zg=", "Zm9\xC3\xA9", "===="}) {
        SCOPED_TRACE(text);
        auto decoded = Base64Decode(text);
        EXPECT_FALSE(decoded.ok());
        EXPECT_NE(decoded.error().find("Base64"), std::string::npos);
    }
}
