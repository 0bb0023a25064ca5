// `ruvi verify-dice FILE` on the records an online match leaves in the data directory.
#include <gtest/gtest.h>

#include <fstream>

#include "run_ruvi.h"
#include "temp_dir.h"

namespace {

TEST(VerifyDice, ChecksASavedMatchAgainstItsSeed) {
    ruvi_test::TempDir dir;
    const std::string seed = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";
    const std::string commitment = "ae216c2ef5247a3782c135efa279a3e4cdc61094270f5d2be58c6204b7a612c9";
    auto record = [&](const std::string& name, const std::string& rolls) {
        const std::string path = dir / name;
        std::ofstream(path) << R"({"roomId":"R7","diceCommitment":")" << commitment << R"(","diceSeed":")"
                            << seed << R"(","rolls":)" << rolls << "}";
        return path;
    };
    struct Case {
        const char* name;
        std::string file;
        int exit;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"Verified",
         record("good.json", R"([{"diceCounter":0,"diceNumber":6},{"diceCounter":3,"diceNumber":5}])"), 0,
         "Dice verified\n", ""},
        {"Tampered", record("bad.json", R"([{"diceCounter":1,"diceNumber":6}])"), 1,
         "Dice could not be verified: roll 1 showed 6 where the seed gives 1\n", ""},
        {"NotARecord", record("odd.json", R"("none")"), 2, "", "lacks the commitment, the seed or the rolls"},
        {"Missing", dir / "absent.json", 2, "", "ruvi verify-dice: "},
    };
    for (const Case& c : cases) {
        const auto r = ruvi_test::RunRuvi("", "verify-dice " + c.file);
        EXPECT_EQ(r.exitCode, c.exit) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    }
}

} // namespace
