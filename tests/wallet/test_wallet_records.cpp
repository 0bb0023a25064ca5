// The wallet's replies read once into paise and one list by date, whatever shape arrives.
#include "wallet/wallet_records.h"

#include <gtest/gtest.h>

namespace {

using namespace Ruvi::UI;

TEST(WalletRecords, BalancesAreWholePaiseAndCoinsNeverJoinTheTotal) {
    struct Case {
        const char* reply;
        int64_t deposit, winnings, coins, total;
    };
    // "amount" feeds the winnings and "depositAmount" the deposit, so 150 and 50 become 15000 and
    // 5000 paise with a total of 20000. The 75 coins of the second row leave its total at 20 + 10
    // = 30. In the third row the half paisa of 1250.555 rounds up to 125056, while a deposit sent
    // as the string "9" counts as 0 without failing the reply.
    const Case cases[] = {
        {R"({"amount":150,"depositAmount":50,"coins":0})", 5000, 15000, 0, 20000},
        {R"({"amount":0.1,"depositAmount":0.2,"coins":75})", 20, 10, 75, 30},
        {R"({"amount":1250.555,"depositAmount":"9"})", 0, 125056, 0, 125056},
        {R"({})", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        auto b = ReadBalances(c.reply);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->depositPaise, c.deposit);
        EXPECT_EQ(b->winningsPaise, c.winnings);
        EXPECT_EQ(b->coins, c.coins);
        EXPECT_EQ(b->TotalPaise(), c.total);
    }
    // Cut-off JSON and a top-level array give no balances, unlike the empty object above, which is
    // a valid reply of zeros.
    EXPECT_FALSE(ReadBalances("{\"amount\":"));
    EXPECT_FALSE(ReadBalances("[1]"));
}

TEST(WalletRecords, HistoryIsOneListByDateFromEitherShapeAndRefusalsAreErrors) {
    // Withdrawals listed after deposits by the server, dates interleaved; one date unreadable.
    auto split = ReadHistory(R"({"success":true,
        "deposits":[{"amount":1,"status":"approved","date":"2025-03-05T10:00:00Z"},
                    {"amount":2,"date":"yesterday"},
                    {"amount":3,"status":"PENDING","date":"2025-03-05T12:00:00Z"}],
        "withdrawals":[{"amount":4,"status":"completed","date":"2025-03-05T11:00:00Z"}]})");
    ASSERT_TRUE(split);
    ASSERT_EQ(split->size(), 4u);
    // Newest first across both arrays: 12:00 deposit, 11:00 withdrawal, 10:00 deposit. The status
    // "PENDING" comes out in lower case.
    EXPECT_EQ((*split)[0].paise, 300);
    EXPECT_EQ((*split)[0].status, "pending");
    EXPECT_EQ((*split)[1].kind, EntryKind::Withdrawal);
    EXPECT_EQ((*split)[2].paise, 100);
    EXPECT_EQ((*split)[3].paise, 200) << "an unreadable date goes last";
    EXPECT_EQ((*split)[3].status, "pending") << "no status reads as pending";
    // The date that could not be parsed is still shown as the server wrote it.
    EXPECT_EQ(EntryDate((*split)[3]), "yesterday");

    // The second shape is one array whose "type" gives the kind. The older withdrawal is listed
    // first here, so the expected order proves that this shape is sorted too.
    auto data = ReadHistory(R"({"success":true,"data":[
        {"type":"Withdrawal","amount":5,"date":"2025-03-01T00:00:00Z"},
        {"type":"Deposit","amount":6,"date":"2025-03-02T00:00:00Z"}]})");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 2u);
    EXPECT_EQ((*data)[0].kind, EntryKind::Deposit);
    EXPECT_EQ((*data)[1].kind, EntryKind::Withdrawal);

    auto refused = ReadHistory(R"({"success":false,"message":"Session expired"})");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Session expired");
    EXPECT_FALSE(ReadHistory("<html>"));
}

TEST(WalletRecords, TheSignAndColourFollowTheStatusNotTheKind) {
    struct Case {
        EntryKind kind;
        const char* status;
        const char* amount;
        engine::Color color;
        const char* word;
    };
    // A deposit gets its plus once approved or credited. A withdrawal has its minus while pending
    // as well, and a rejected entry of either kind has no sign.
    const Case cases[] = {
        {EntryKind::Deposit, "approved", "+₹250.00", SUCCESS_GREEN, "Approved"},
        {EntryKind::Deposit, "credited", "+₹250.00", SUCCESS_GREEN, "Credited"},
        {EntryKind::Deposit, "processing", "₹250.00", PENDING_GREY, "Processing"},
        {EntryKind::Deposit, "rejected", "₹250.00", REJECTED_RED, "Rejected"},
        {EntryKind::Withdrawal, "approved", "-₹250.00", SUCCESS_GREEN, "Approved"},
        {EntryKind::Withdrawal, "pending", "-₹250.00", PENDING_GREY, "Pending"},
        {EntryKind::Withdrawal, "rejected", "₹250.00", REJECTED_RED, "Rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        WalletEntry e;
        e.kind = c.kind;
        e.paise = 25000;
        e.status = c.status;
        EXPECT_EQ(SignedAmount(e), c.amount);
        EXPECT_EQ(ToneColor(ToneOf(e.status)), c.color);
        EXPECT_EQ(StatusWord(e), c.word);
    }
}

TEST(WalletRecords, TheAgeLineCountsWholeMinutesThenHours) {
    // Values sit on both sides of each step: 59.9 s is not yet a minute, 179 s is cut to 2 min,
    // and 7300 s is cut to 2 h.
    const std::pair<double, const char*> cases[] = {
        {0, "Updated just now"},    {59.9, "Updated just now"},   {60, "Updated 1 min ago"},
        {179, "Updated 2 min ago"}, {3599, "Updated 59 min ago"}, {7300, "Updated 2 h ago"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(UpdatedAgo(seconds), text) << seconds;
}

} // namespace
