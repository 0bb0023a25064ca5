// The one form of a phone number: every usual way of typing an Indian mobile number gives the
// same E.164 text, other countries need their "+", and what is no number is refused.
#include "phone_number/phone_number.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* typed;
    const char* e164; // nullptr: refused
};

TEST(PhoneNumber, EveryUsualFormOfAMobileNumberIsOneE164Number) {
    const Case cases[] = {
        {"9876543210", "+919876543210"},
        {"09876543210", "+919876543210"},
        {"919876543210", "+919876543210"},
        {"+919876543210", "+919876543210"},
        {"+91 98765 43210", "+919876543210"},
        {"+91-98765-43210", "+919876543210"},
        {"(+91) 98765.43210", "+919876543210"},
        {"098765 43210", "+919876543210"},
        {"+91 0 98765 43210", "+919876543210"},
        {"91 98765 43210", "+919876543210"},
        // Other countries with their code.
        {"+44 7911 123456", "+447911123456"},
        {"+1 (415) 555-2671", "+14155552671"},
        {"+9000000006", "+9000000006"}, // a "+" and ten digits is a number of country 90
        {"+12345678", "+12345678"},     // eight digits: the shortest
        {"+123456789012345", "+123456789012345"},
    };
    for (const Case& c : cases) {
        const auto got = phone_number::ToE164(c.typed);
        ASSERT_TRUE(got) << c.typed;
        EXPECT_EQ(*got, c.e164) << c.typed;
    }
}

TEST(PhoneNumber, WhatIsNoNumberInAnyOfTheFormsIsRefused) {
    for (const char* typed : {
             "", "   ", "+",
             "987654321",        // nine digits
             "98765432101",      // eleven without a trunk 0
             "0987654321",       // a national number never starts with 0
             "00919876543210",   // the international prefix is written "+"
             "+91 98765 4321",   // the default country's numbers have ten digits
             "+91 98765 432101", // and not eleven
             "+1234567",         // seven digits
             "+1234567890123456",
             "+0123456789", // no country code starts with 0
             "98765 43210 x", "9876543210+", "++919876543210", "98765\t43210",
             "٩٨٧٦٥٤٣٢١٠", // digits of another script
         })
        EXPECT_FALSE(phone_number::ToE164(typed)) << typed;
}

TEST(PhoneNumber, TheDefaultCountryIsASettingAndABadOneFallsBackToIndia) {
    EXPECT_EQ(phone_number::ToE164("07911 123456", "+44"), "+447911123456");
    EXPECT_EQ(phone_number::ToE164("447911123456", "+44"), "+447911123456");
    // With another default, an Indian number needs its code; with it, it is the same number.
    EXPECT_EQ(phone_number::ToE164("+91 98765 43210", "+44"), "+919876543210");
    for (const char* bad : {"", "91", "+", "+0", "+1234", "+9a"}) {
        EXPECT_FALSE(phone_number::IsCountryCode(bad)) << bad;
        EXPECT_EQ(phone_number::ToE164("9876543210", bad), "+919876543210") << bad;
    }
    EXPECT_TRUE(phone_number::IsCountryCode("+1"));
    EXPECT_TRUE(phone_number::IsCountryCode("+971"));
}

TEST(PhoneNumber, TheLogShowsOnlyTheCountryAndTheLastFourDigits) {
    EXPECT_EQ(phone_number::Masked("+919876543210"), "+91******3210");
    EXPECT_EQ(phone_number::Masked("+12345678"), "+12**5678");
    EXPECT_EQ(phone_number::Masked("3210"), "3210");
}

} // namespace
