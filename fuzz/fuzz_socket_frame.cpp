// The game-server link's inbound reader on both paths (the connection and frames a host app
// forwards): whatever the text, it returns a checked record or nothing, and never throws.
#include "engine/io/log.h"
#include "online/socket_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetEcho(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto path : {online::FramePath::Connection, online::FramePath::Forwarded}) {
        auto frame = online::ReadInboundFrame(text, path);
        if (!frame) continue;
        // The derived values the match reads from the records.
        if (auto* p = std::get_if<LudoModels::PawnsUpdatedData>(&frame->record))
            (void)(p->ColorIndex() + p->Lives());
        if (auto* k = std::get_if<LudoModels::UpdateKillData>(&frame->record)) (void)k->ColorIndex();
        if (auto* w = std::get_if<LudoModels::WinData>(&frame->record)) (void)w->MentionsDeparture();
        (void)online::HandlerErrorPrefix(frame->event, path);
    }
    engine::Log::ClearCaptured();
    return 0;
}
