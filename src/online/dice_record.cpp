/*
 * Stores a match's dice evidence as JSON and can later run the same proof on the file alone.
 * Saving and locating a record share one path function, so both agree on the file name. A save is
 * written beside its target and renamed into place. Verification reads back the commitment, the
 * seed and the rolls, and works out a new verdict from them.
 */
#include "online/dice_record.h"

#include <cstdio>
#include <fstream>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"

namespace online {

using engine::Json;

namespace {

// A room id names a file: only the characters that cannot leave the folder.
std::string SafeName(const std::string& room) {
    // Replaced characters become underscores, so "ab/7" turns into "ab_7"; an empty id becomes
    // "match".
    std::string out;
    for (char c : room)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? "match" : out;
}

} // namespace

std::string DiceRecordPath(const std::string& room) {
    return engine::Settings::Current().dataDir + "/dice/" + SafeName(room) + ".json";
}

void SaveDiceRecord(const std::string& room, const std::string& commitment, const std::string& seed,
                    const std::vector<dice_proof::Roll>& rolls, const dice_proof::Verdict& verdict) {
    // Without a data directory the path would begin at "/dice", so nothing is written.
    if (engine::Settings::Current().dataDir.empty()) return;
    const std::string dir = engine::Settings::Current().dataDir + "/dice";
    if (auto made = engine::EnsurePrivateDirectory(dir); !made) {
        engine::Log::Warning("[DICE] Could not keep the match's dice: " + made.error());
        return;
    }
    Json j{{"roomId", room},           {"diceCommitment", commitment},
           {"diceSeed", seed},         {"verified", verdict.verified},
           {"reason", verdict.reason}, {"rolls", Json::array()}};
    for (const auto& r : rolls)
        j["rolls"].push_back({{"diceCounter", r.counter}, {"diceNumber", r.value}});
    // Writing under a temporary name means the final path does not show a half-written record.
    const std::string path = DiceRecordPath(room), part = path + ".part";
    {
        // The stream lives in its own block so that the file is closed before the rename.
        std::ofstream out(part, std::ios::trunc);
        out << j.dump(1) << "\n";
        // Flushing here brings out write errors while there is still time to return; the rename is
        // then skipped and an earlier record stays as it was.
        if (!out.flush()) {
            engine::Log::Warning("[DICE] Could not write " + part);
            return;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) engine::Log::Warning("[DICE] Could not write " + path);
}

engine::Result<dice_proof::Verdict> VerifyDiceRecordFile(const std::string& path) {
    auto bytes = engine::ReadFileBytes(path, 4u << 20);
    if (!bytes) return engine::Fail(bytes.error());
    auto parsed = engine::ParseJson(*bytes);
    if (!parsed || !parsed->is_object()) return engine::Fail(path + " is not a saved match's dice");
    const Json& j = *parsed;
    const Json* commitment = j.contains("diceCommitment") ? &j["diceCommitment"] : nullptr;
    const Json* seed = j.contains("diceSeed") ? &j["diceSeed"] : nullptr;
    // Types are checked before the values are taken out, so the conversions below get what they
    // ask for.
    if (!commitment || !commitment->is_string() || !seed || !seed->is_string() || !j.contains("rolls") ||
        !j["rolls"].is_array())
        return engine::Fail(path + " lacks the commitment, the seed or the rolls");
    std::vector<dice_proof::Roll> rolls;
    for (const Json& r : j["rolls"]) {
        // One malformed roll refuses the whole file, because leaving it out would change the
        // sequence being proved. A negative counter fails the unsigned test.
        if (!r.is_object() || !r.contains("diceCounter") || !r["diceCounter"].is_number_unsigned() ||
            !r.contains("diceNumber") || !r["diceNumber"].is_number_integer())
            return engine::Fail(path + " holds a roll without its counter or number: " + r.dump());
        rolls.push_back({r["diceCounter"].get<uint64_t>(), r["diceNumber"].get<int>()});
    }
    // The saved "verified" and "reason" are not consulted.
    return dice_proof::Verify(commitment->get<std::string>(), seed->get<std::string>(), rolls);
}

} // namespace online
