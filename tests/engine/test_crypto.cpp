#include "engine/crypto.h"

#include <gtest/gtest.h>

#include "engine/settings.h"
#include "engine/text_format.h"

using namespace engine;

namespace {
const std::string KEY = Settings{}.decryptionKey; // the shipped default
}

TEST(Crypto, RoundTripWithTheDefaultKey) {
    ASSERT_EQ(KEY, "TablaRoseBin0869");
    for (const std::string& plain :
         {std::string(""), std::string("13"), std::string(R"({"message":"13","players":"4"})"),
          std::string("\u20B9 Hinglish: Pehle se ek game"), std::string(5000, 'x')}) {
        auto sealed = Crypto::Encrypt(plain, KEY);
        ASSERT_TRUE(sealed.ok()) << sealed.error();
        auto opened = Crypto::Decrypt(*sealed, KEY);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(*opened, plain);
    }
    // A fresh nonce each time: equal texts never look equal on the wire.
    EXPECT_NE(Crypto::Encrypt("same", KEY).value_or(""), Crypto::Encrypt("same", KEY).value_or(""));
}

TEST(Crypto, WrongKeyAlteredOrMalformedInputIsAnError) {
    const std::string sealed = Crypto::Encrypt("gameId=13", KEY).value_or("");
    std::string altered = *Base64Decode(sealed);
    altered[Crypto::NONCE_BYTES] ^= 1;

    struct Case {
        std::string input;
        std::string key;
        const char* reason;
    };
    const Case cases[] = {
        {sealed, "TablaRoseBin0870", "authentication failed"},
        {Base64Encode(altered), KEY, "authentication failed"},
        {"not base64!", KEY, "Base64"},
        {Base64Encode(std::string_view("short")), KEY, "too short"},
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
