// The dice of a finished online match whose server committed to them: saved in the data
// directory (dice/<room>.json) with the commitment, the revealed seed, every roll seen and the
// verdict, so that the check can be made again later (`ruvi verify-dice FILE`).
#pragma once

#include <string>
#include <vector>

#include "dice_proof/dice_proof.h"
#include "engine/io/result.h"

namespace online {

// Writes the record; a failure is logged and changes nothing else.
void SaveDiceRecord(const std::string& room, const std::string& commitment, const std::string& seed,
                    const std::vector<dice_proof::Roll>& rolls, const dice_proof::Verdict& verdict);
// The path SaveDiceRecord writes for a room.
std::string DiceRecordPath(const std::string& room);
// Reads a saved record and checks its dice again.
engine::Result<dice_proof::Verdict> VerifyDiceRecordFile(const std::string& path);

} // namespace online
