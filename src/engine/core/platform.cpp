#include "engine/core/platform.h"

#include <algorithm>
#include <cctype>

#include "engine/core/dispatcher.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"

namespace engine {

namespace {

// Built on first use, and Install ignores null, so Current has an object to return.
std::unique_ptr<Platform>& Installed() {
    static std::unique_ptr<Platform> platform = std::make_unique<DesktopPlatform>();
    return platform;
}

} // namespace

Platform& Platform::Current() {
    return *Installed();
}

// The old platform is destroyed here: references from Current or InstallNew end with it, and so
// does its message handler, which must be set again on the new one.
void Platform::Install(std::unique_ptr<Platform> platform) {
    if (platform) Installed() = std::move(platform);
}

bool Platform::SendToObject(const std::string& object, const std::string& method, const std::string& arg) {
    if (!messageHandler) {
        Log::Warning("[Platform] Host message to " + object + "." + method +
                     " dropped: no receiver installed");
        return false;
    }
    return messageHandler(object, method, arg);
}

bool Platform::IsAllowedUrl(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    // The unsigned cast matters: tolower is undefined for negative values, which bytes above 0x7F
    // give where char is signed.
    for (const char c : url.substr(0, colon))
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (scheme != "http" && scheme != "https" && scheme != "whatsapp") return false;
    // Control characters and spaces have no place in a URL handed to the system.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    // Web URLs need the slashes: "http:80" yields ":80" here and is refused. whatsapp is exempt
    // from this.
    if ((scheme == "http" || scheme == "https") && url.substr(colon, 3) != "://") return false;
    return true;
}

bool Platform::OpenUrl(const std::string& url) {
    if (!IsAllowedUrl(url)) {
        // Logs at most 32 characters of the scheme and leaves the rest of the URL out.
        const size_t colon = url.find(':');
        Log::Warning(
            "[Platform] Refused to open a URL with scheme '" +
            (colon == std::string::npos ? std::string() : url.substr(0, std::min<size_t>(colon, 32))) +
            "': only http, https and whatsapp are opened");
        return false;
    }
    OpenAllowedUrl(url);
    return true;
}

// ---- DesktopPlatform ----

DesktopPlatform::DesktopPlatform(DesktopOptions o) : options(std::move(o)) {}

DesktopPlatform& DesktopPlatform::InstallNew(DesktopOptions options) {
    auto platform = std::make_unique<DesktopPlatform>(std::move(options));
    // Taken before the move empties the pointer; it stays valid until the next Install.
    DesktopPlatform& ref = *platform;
    Install(std::move(platform));
    return ref;
}

DesktopPlatform& DesktopPlatform::InstallFrom(const Settings& settings) {
    // Filled by position, so the order must match the fields of DesktopOptions.
    return InstallNew({settings.launchUrl, settings.galleryFile, settings.appVersion});
}

Result<void> DesktopPlatform::CallStatic(const std::string& className, const std::string& method,
                                         const std::vector<std::string>& args) {
    hostCalls.push_back({className, method, args});
    return {};
}

void DesktopPlatform::PickImage(const std::string&, const std::string&, PickHandler onPicked) {
    if (!onPicked) return;
    // The path is copied now, so a later SetGalleryFile does not alter an answer already queued,
    // and the task does not depend on this platform still existing.
    MainThreadQueue::Main().Enqueue([onPicked, path = options.galleryFile] { onPicked(path); });
}

// Give both hooks or neither: with just a setter, writes go to the hook while reads still return
// the text in memory.
void DesktopPlatform::SetClipboardHooks(std::function<std::string()> get,
                                        std::function<void(const std::string&)> set) {
    clipboardGet = std::move(get);
    clipboardSet = std::move(set);
}

void DesktopPlatform::SetClipboard(const std::string& text) {
    if (clipboardSet) {
        clipboardSet(text);
    } else {
        clipboard = text;
    }
}

std::string DesktopPlatform::Clipboard() const {
    return clipboardGet ? clipboardGet() : clipboard;
}

void DesktopPlatform::OpenAllowedUrl(const std::string& url) {
    // Recorded first, so the URL is already listed when the opener runs.
    openedUrls.push_back(url);
    if (urlOpener) urlOpener(url);
}

} // namespace engine
