// The app's own calls: its configuration (maintenance and forced update from the operator's
// settings), the honest online count, and the banners, whose pictures this backend serves
// itself from DATA_DIR/banners.
#include "backend/routes.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace server::backend {

namespace {

constexpr uintmax_t MAX_PICTURE_BYTES = 8 * 1024 * 1024;

struct PictureType {
    const char* extension;
    const char* contentType;
    std::string_view signature; // the first bytes every such file starts with
};

const PictureType PICTURE_TYPES[] = {
    {".png", "image/png", std::string_view("\x89PNG\r\n\x1a\n", 8)},
    {".jpg", "image/jpeg", std::string_view("\xff\xd8\xff", 3)},
    {".jpeg", "image/jpeg", std::string_view("\xff\xd8\xff", 3)},
    {".gif", "image/gif", std::string_view("GIF8", 4)},
    {".webp", "image/webp", std::string_view("RIFF", 4)},
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A banner file name is one plain name in the folder: letters, digits, '.', '_' and '-', not
// starting with '.', so no path (and no hidden file) can be named through it.
bool SafeFileName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

const PictureType* TypeOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return nullptr;
    const std::string ext = Lower(name.substr(dot));
    for (const PictureType& t : PICTURE_TYPES)
        if (ext == t.extension) return &t;
    return nullptr;
}

// The picture's bytes when `name` is a banner picture that may be served: a safe name with a
// picture extension, a regular file (not a link) in the folder, not too big, whose first
// bytes are those of its type.
std::optional<std::string> ReadPicture(const std::filesystem::path& folder, const std::string& name,
                                       const PictureType*& type) {
    type = SafeFileName(name) ? TypeOf(name) : nullptr;
    if (!type) return std::nullopt;
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > MAX_PICTURE_BYTES) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
    if (bytes.compare(0, type->signature.size(), type->signature) != 0) return std::nullopt;
    return bytes;
}

bool IsPicture(const std::filesystem::path& folder, const std::string& name) {
    const PictureType* type = nullptr;
    return ReadPicture(folder, name, type).has_value();
}

Json AppConfig(SettingsFile* settings) {
    auto text = [&](std::initializer_list<const char*> keys, const std::string& fallback = "") {
        return settings ? settings->Text(keys, fallback) : fallback;
    };
    auto flag = [&](std::initializer_list<const char*> keys) { return settings && settings->Flag(keys); };
    return Json{
        {"appUrl", text({"appUrl"})},
        {"supportEmail", text({"supportEmail"})},
        {"appName", text({"appName"}, "Ruvi")},
        {"appSubtitle", text({"appSubtitle"})},
        {"maintenance",
         {{"enabled", flag({"maintenance", "enabled"})}, {"message", text({"maintenance", "message"})}}},
        {"forceUpdate",
         {{"enabled", flag({"forceUpdate", "enabled"})},
          {"minVersion", text({"forceUpdate", "minVersion"})},
          {"updateUrl", text({"forceUpdate", "updateUrl"})}}},
    };
}

Json BannerRecord(const BackendContext& ctx, const std::string& id, const std::string& file,
                  const Json& entry) {
    auto text = [&](const char* key) {
        const auto it = entry.find(key);
        return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return Json{{"_id", id},
                {"title", text("title")},
                {"imageUrl", ctx.PublicUrl() + "/banners/" + file},
                {"link", text("link")},
                {"type", text("type").empty() ? std::string("image") : text("type")},
                {"isActive", true}};
}

// The settings' "banners" list in its order ({"_id", "title", "image", "link", "type"}; an
// entry whose picture is missing or not a picture is skipped), or without one every picture of
// the folder by name.
Json ActiveBanners(const BackendContext& ctx) {
    const std::filesystem::path folder = ctx.dataDir / "banners";
    Json banners = Json::array();
    const auto settings =
        ctx.settings ? ctx.settings->Current() : std::make_shared<const Json>(Json::object());
    const auto listed = settings->find("banners");
    if (listed != settings->end() && listed->is_array()) {
        for (const Json& entry : *listed) {
            if (!entry.is_object()) continue;
            const std::string file = entry.value("image", std::string());
            if (!IsPicture(folder, file)) {
                ctx.Log("[Backend] banner picture \"" + file + "\" is not a picture in " + folder.string() +
                        ": banner skipped");
                continue;
            }
            const std::string id = entry.value("_id", file);
            banners.push_back(BannerRecord(ctx, id, file, entry));
        }
        return banners;
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (IsPicture(folder, name)) files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        banners.push_back(
            BannerRecord(ctx, std::filesystem::path(file).stem().string(), file, Json::object()));
    return banners;
}

} // namespace

void AddAppRoutes(Router& router, BackendContext& ctx) {
    router.Add("GET", "/api/v1/app/app-config", [&ctx](const Call&) {
        return Response::FromJson(Json{{"success", true}, {"config", AppConfig(ctx.settings)}});
    });

    // What the game server counts, as it is: nothing is added to it and nothing jitters.
    router.Add("GET", "/api/v1/app/online-stats", [&ctx](const Call&) {
        const int online = ctx.presence.onlinePlayers ? ctx.presence.onlinePlayers() : 0;
        const int games = ctx.presence.activeGames ? ctx.presence.activeGames() : 0;
        return Response::FromJson(
            Json{{"success", true}, {"stats", {{"onlinePlayers", online}, {"activeGames", games}}}});
    });

    router.Add("GET", "/api/v1/banner/active", [&ctx](const Call&) {
        return Response::FromJson(Json{{"success", true}, {"banners", ActiveBanners(ctx)}});
    });

    router.Add("GET", "/banners/{file}", [&ctx](const Call& call) {
        const PictureType* type = nullptr;
        auto bytes = ReadPicture(ctx.dataDir / "banners", call.params.at("file"), type);
        if (!bytes) throw HttpError(404, "No such banner picture");
        Response r;
        r.body = std::move(*bytes);
        r.contentType = type->contentType;
        r.headers.emplace_back("Cache-Control", "public, max-age=300");
        r.headers.emplace_back("X-Content-Type-Options", "nosniff");
        return r;
    });
}

} // namespace server::backend
