/*
 * Checks that Crypto turns text into Base64 of AES-128-ECB with PKCS#7 padding and back. Both
 * directions return a result that holds either the text or an error, so failures are read from the
 * result. Fixed known answers tie the format to another implementation, round trips cover the
 * lengths that matter for padding, and the last test checks which reason each kind of bad input
 * gives.
 */
#include "engine/io/crypto.h"

#include <gtest/gtest.h>

#include "engine/io/settings.h"
#include "engine/io/text_format.h"

using namespace engine;

namespace {
const std::string KEY = Settings{}.decryptionKey; // the shipped default
}

TEST(Crypto, ReadsTheHostsFormatAndRoundTrips) {
    // The known answers hold for this key alone. If the default changed, this stops the test at
    // the cause instead of at a puzzling decryption error.
    ASSERT_EQ(KEY, "TablaRoseBin0869");
    // Known answers made with `openssl enc -aes-128-ecb` (PKCS#7 padding) under the default key.
    struct Known {
        const char* base64;
        const char* plain;
    };
    const Known known[] = {
        {"vWgeF1UgYNPQdJ+u6pRYh3P0CBbnf2bDbF/r1rpr+KI=", R"({"message":"13","players":"4"})"},
        {"z5ixoQFyfbcn/kk8kIU8ww==", "gameId=13"},
    };
    for (const auto& k : known) {
        auto opened = Crypto::Decrypt(k.base64, KEY);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(*opened, k.plain);
        // ECB takes no random starting value, so the same text and key give the same output and
        // can be compared exactly.
        EXPECT_EQ(Crypto::Encrypt(k.plain, KEY).value_or(""), k.base64);
    }
    // Sixteen characters fill a block, so padding adds a whole further block; 5000 is 312 blocks
    // and 8 bytes, padded by 8. Empty text still becomes one block of padding.
    for (const std::string& plain : {std::string(""), std::string("\u20B9 Hinglish: Pehle se ek game"),
                                     std::string(16, 'x'), std::string(5000, 'x')}) {
        auto sealed = Crypto::Encrypt(plain, KEY);
        ASSERT_TRUE(sealed.ok()) << sealed.error();
        // The fallback "?" differs from the texts tried, so a failed decryption of the empty text
        // cannot pass for success.
        EXPECT_EQ(Crypto::Decrypt(*sealed, KEY).value_or("?"), plain);
    }
}

TEST(Crypto, WrongKeyBadPaddingOrMalformedInputIsAnError) {
    const std::string sealed = "z5ixoQFyfbcn/kk8kIU8ww==";
    std::string damaged = *Base64Decode(sealed);
    damaged.back() ^= 0x5a; // the padding block no longer decrypts to valid padding

    struct Case {
        std::string input;
        std::string key;
        const char* reason;
    };
    // A wrong key of the right length comes to light only in the padding. Decoded input must be
    // whole 16-byte blocks: "short" has 5 bytes, and empty input is refused because even empty
    // text encrypts to one block. The last two keys are too short and too long, and neither is
    // padded or cut to fit.
    const Case cases[] = {
        {sealed, "TablaRoseBin0870", "bad padding"},
        {Base64Encode(damaged), KEY, "bad padding"},
        {"not base64!", KEY, "Base64"},
        {Base64Encode(std::string_view("short")), KEY, "wrong length"},
        {"", KEY, "wrong length"},
        {sealed, "short key", "key must be 16 bytes"},
        {sealed, "TablaRoseBin0869extra", "key must be 16 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto opened = Crypto::Decrypt(c.input, c.key);
        ASSERT_FALSE(opened.ok());
        EXPECT_NE(opened.error().find(c.reason), std::string::npos) << opened.error();
    }
}
