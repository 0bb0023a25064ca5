// The backend's record readers: every reply record the screens map, over any text. No
// exception escapes, every kept list element was an object, and what was read writes back.
#include <cstdlib>

#include "backend/backend_records.h"
#include "engine/io/log.h"

namespace {

template <class T>
void MapAndWrite(std::string_view text) {
    auto record = engine::ReadRecord<T>(text, "Fuzz");
    if (record) (void)engine::DumpJson(WriteJson(*record));
}

// A kept slot came from an object: its count of them can be no more than the elements.
void CheckSlots(std::string_view text) {
    auto list = engine::ReadRecord<SlotListResponse>(text);
    auto tree = engine::ParseJson(text);
    if (!list || !tree) return;
    const auto it = tree->find("slotes");
    const size_t objects = it != tree->end() && it->is_array()
                               ? static_cast<size_t>(std::count_if(
                                     it->begin(), it->end(), [](const auto& e) { return e.is_object(); }))
                               : 0;
    if (list->slotes.size() != objects) std::abort();
    (void)SlotListsDiffer(list->slotes, list->slotes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetEcho(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MapAndWrite<AppConfigResponse>(text);
    MapAndWrite<AppStatsResponse>(text);
    MapAndWrite<BannerListResponse>(text);
    MapAndWrite<SlotListResponse>(text);
    MapAndWrite<LoginResponse>(text);
    MapAndWrite<User>(text);
    MapAndWrite<Wallet>(text);
    MapAndWrite<TransactionHistoryResponse>(text);
    MapAndWrite<JoinGameResponse>(text);
    CheckSlots(text);
    engine::Log::ClearCaptured();
    return 0;
}
