// A player's name shows as what it is: trimmed, 1 to 30 characters (not bytes), and nothing
// that draws nothing or turns the text around it (controls, bidirectional overrides, zero-width
// and filler characters, private use), in the rule and through update-profile; a new account
// starts as "Player" and four random digits.
#include "backend/display_name.h"
#include "backend_fixture.h"
#include "http_client.h"
#include "store/default_name.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace display_name_test {

using server::backend::DisplayName;
using server::backend::Json;
using server::backend::NameProblem;
using server::backend::ReadDisplayName;

std::string Times(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// One row of the table. The row's first field becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct NameCase {
    const char* what;
    std::string typed;
    NameProblem problem;
    std::string shown; // when accepted
};

class DisplayNameRule : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameRule, AcceptsOnlyWhatShows) {
    const NameCase& c = GetParam();
    const DisplayName name = ReadDisplayName(c.typed);
    EXPECT_EQ(name.problem, c.problem);
    // The text is compared only for an accepted name. For a refused one the problem alone counts,
    // which is why those rows leave the last field empty.
    if (c.problem == NameProblem::None) {
        EXPECT_EQ(name.text, c.shown);
    }
}

// Neighbouring rows mark where one answer turns into another. Thirty letters pass and thirty-one
// do not; thirty letters with two spaces on each side, 34 in all, pass because trimming comes
// before counting. Wide spaces alone are Empty, while a lone zero-width space is Unshowable, so it
// must not be trimmed away as a space. A variation selector is accepted after the heart it styles
// but refused alone or after a space. Bytes that do not decode are NotUtf8, whatever they might
// have stood for.
const NameCase NAME_CASES[] = {
    {"plain", "Asha", NameProblem::None, "Asha"},
    {"spaces_around", "  Asha K  ", NameProblem::None, "Asha K"},
    {"wide_spaces_around", "\u3000\u00a0Ravi\u2003", NameProblem::None, "Ravi"},
    {"thirty_devanagari_letters", Times("\u0905", 30), NameProblem::None, Times("\u0905", 30)},
    {"thirty_letters_in_spaces", "  " + std::string(30, 'a') + "  ", NameProblem::None, std::string(30, 'a')},
    {"emoji_with_its_selector", "\u2764\ufe0f Ravi", NameProblem::None, "\u2764\ufe0f Ravi"},
    {"astral_emoji", "\U0001F3B2 Dice", NameProblem::None, "\U0001F3B2 Dice"},
    {"inner_spaces_kept", "A  B", NameProblem::None, "A  B"},
    {"thirty_one_letters", std::string(31, 'a'), NameProblem::TooLong, ""},
    {"thirty_one_devanagari_letters", Times("\u0905", 31), NameProblem::TooLong, ""},
    {"empty", "", NameProblem::Empty, ""},
    {"only_spaces", "   ", NameProblem::Empty, ""},
    {"only_wide_spaces", "\u3000\u2003", NameProblem::Empty, ""},
    {"a_tab", "A\tB", NameProblem::Unshowable, ""},
    {"a_line_break", "A\nB", NameProblem::Unshowable, ""},
    {"a_bell", "A\x07", NameProblem::Unshowable, ""},
    {"a_c1_control", "A\u0085B", NameProblem::Unshowable, ""},
    {"delete", "A\x7f", NameProblem::Unshowable, ""},
    {"right_to_left_override", "\u202eevil", NameProblem::Unshowable, ""},
    {"left_to_right_embedding", "a\u202ab", NameProblem::Unshowable, ""},
    {"isolates", "\u2066x\u2069", NameProblem::Unshowable, ""},
    {"right_to_left_mark", "x\u200f", NameProblem::Unshowable, ""},
    {"arabic_letter_mark", "x\u061c", NameProblem::Unshowable, ""},
    {"zero_width_space_alone", "\u200b", NameProblem::Unshowable, ""},
    {"zero_width_space_inside", "A\u200bB", NameProblem::Unshowable, ""},
    {"zero_width_joiner", "A\u200dB", NameProblem::Unshowable, ""},
    {"word_joiner", "\u2060", NameProblem::Unshowable, ""},
    {"byte_order_mark", "\ufeffAsha", NameProblem::Unshowable, ""},
    {"soft_hyphen", "As\u00adha", NameProblem::Unshowable, ""},
    {"line_separator", "A\u2028B", NameProblem::Unshowable, ""},
    {"hangul_filler", "\u3164", NameProblem::Unshowable, ""},
    {"halfwidth_hangul_filler", "\uffa0", NameProblem::Unshowable, ""},
    {"blank_braille_pattern", "\u2800\u2800", NameProblem::Unshowable, ""},
    {"combining_grapheme_joiner", "\u034f", NameProblem::Unshowable, ""},
    {"a_selector_alone", "\ufe0f", NameProblem::Unshowable, ""},
    {"a_selector_after_a_space", "A \ufe0f", NameProblem::Unshowable, ""},
    {"private_use", "\ue000", NameProblem::Unshowable, ""},
    {"supplementary_private_use", "A\U000F0000", NameProblem::Unshowable, ""},
    {"a_tag_character", "A\U000E0041", NameProblem::Unshowable, ""},
    {"a_noncharacter", "A\ufffe", NameProblem::Unshowable, ""},
    {"not_utf8", "A\xff", NameProblem::NotUtf8, ""},
    {"an_overlong_form", "\xc0\xaf", NameProblem::NotUtf8, ""},
    {"a_surrogate", "\xed\xa0\x80", NameProblem::NotUtf8, ""},
    {"a_cut_off_character", "A\xe0\xa4", NameProblem::NotUtf8, ""},
};

INSTANTIATE_TEST_SUITE_P(Names, DisplayNameRule, testing::ValuesIn(NAME_CASES),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             return std::string(info.param.what);
                         });

// Checks the shape of each drawn name, then the spread of the whole sample, since a constant such
// as Player0000 would fit the shape just as well.
TEST(DefaultPlayerName, IsPlayerAndFourDigitsDrawnAtRandom) {
    const std::regex shape("^Player[0-9]{4}$");
    std::set<std::string> seen;
    // The set at index k collects the digits seen at the k-th place after "Player".
    std::set<char> digitsAt[4];
    for (int i = 0; i < 3000; ++i) {
        const std::string name = server::store::DefaultPlayerName();
        // Stops the test at the first misshapen name. The indexing below depends on it: "Player"
        // fills indices 0 to 5 and the digits 6 to 9, so a shorter name would be read past its
        // end.
        ASSERT_TRUE(std::regex_match(name, shape)) << name;
        seen.insert(name);
        for (size_t k = 0; k < 4; ++k)
            digitsAt[k].insert(name[6 + k]);
    }
    // 3000 draws of 10,000 names give about 2,590 different ones; a fixed or narrow source far fewer.
    EXPECT_GT(seen.size(), 2400u);
    // Catches a narrowed range that the count above lets through. Numbers drawn from 1000 to 9999
    // would still give about 2,550 different names, but the first place would show only nine
    // digits. With 3000 draws each digit is expected about 300 times at each place, so a missing
    // one is not bad luck.
    for (const auto& digits : digitsAt)
        EXPECT_EQ(digits.size(), 10u);
}

// Takes the rule through the HTTP routes: a name is written with one request and read back with
// another, both under the same player's token.
class DisplayNameRoute : public server::testing::BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // The account starts under the name that every refused update must leave in place, and its
        // token signs the requests below.
        asha = store->AddUser("Asha", 0, false);
        port = Start();
    }
    // Hands back the whole reply, because the test checks the status and the message of a refusal
    // as well as its effect.
    server::testing::HttpReply Update(const Json& body) {
        return server::testing::Http(port, {"PUT", "/api/v1/member/update-profile", body.dump(), asha.token});
    }
    // Asks the server for the name instead of looking in the store. A reply that is not a JSON
    // object with a userName string throws here, which fails the test.
    std::string Shown() {
        return server::testing::Http(port, {"POST", "/api/v1/member/getprofile", "{}", asha.token})
            .Json()["userName"];
    }
    uint16_t port = 0;
    server::store::NewUser asha;
};

TEST_F(DisplayNameRoute, ARefusedNameKeepsTheOldOneAndATrimmedOneIsWhatEveryoneSees) {
    const std::pair<std::string, std::string> refused[] = {
        {"\u202eevil", "cannot be shown"},
        {"\u200b\u200b", "cannot be shown"},
        {"\u3164", "cannot be shown"},
        {"   ", "cannot be empty"},
        {Times("\u0905", 31), "longer than 30 characters"},
    };
    // The name is read back after each refusal, so an update that saved first and validated
    // afterwards would be caught at the row that caused it.
    for (const auto& [name, message] : refused) {
        const auto r = Update({{"userName", name}});
        EXPECT_EQ(r.status, 400) << r.body;
        // Looks for a part of the message only, so the wording around it may change without
        // breaking the test.
        EXPECT_NE(r.Json().value("message", "").find(message), std::string::npos) << r.body;
        EXPECT_EQ(Shown(), "Asha");
    }
    // Thirty letters of three bytes each, inside wide spaces: taken, trimmed, and the name the
    // game server seats the player by.
    const std::string thirty = Times("\u0905", 30);
    // Untrimmed this is 32 characters and 94 bytes: 3 for the wide space, 90 for the letters and 1
    // for the plain space. It passes only if the spaces go before the count and the count is of
    // characters.
    const auto r = Update({{"userName", "\u3000" + thirty + " "}});
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(Shown(), thirty);
    // Reads the stored value directly, since a route that trimmed only when answering would
    // satisfy the line above and still leave the spaces in the store.
    EXPECT_EQ(store->UserById(asha.user.id)->name, thirty);
}

} // namespace display_name_test
