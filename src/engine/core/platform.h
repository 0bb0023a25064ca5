// What a phone gives the app besides the engine: the launch URL, calls into the host app by
// class and method name, the host's current activity and starting activities, messages from
// the host to a named object and method, the gallery picker, the clipboard, opening URLs, the
// app version and quitting. DesktopPlatform stands in off the phone: it sends nothing to a
// host and records what the game asked for, so tests and the automation driver can look.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/result.h"

namespace engine {

struct Settings;

// An Android intent, as far as the game uses one.
struct Intent {
    std::string activityClass; // e.g. "riv.oroz.varnak.GoogleSignInActivity"
    std::map<std::string, std::string> extras;
};

// The host's current activity. The automation driver and tests install one to play the host.
class HostActivity {
public:
    virtual ~HostActivity() = default;
    virtual std::string Name() const = 0;
    virtual Result<void> StartActivity(const Intent& intent) = 0;
};

// An activity that accepts every intent and keeps it.
class RecordingActivity : public HostActivity {
public:
    explicit RecordingActivity(std::string name = "HostActivity") : name(std::move(name)) {}
    std::string Name() const override { return name; }
    Result<void> StartActivity(const Intent& intent) override {
        started.push_back(intent);
        return {};
    }
    std::vector<Intent> started;

private:
    std::string name;
};

struct HostCall {
    std::string className;
    std::string method;
    std::vector<std::string> args;
};

class Platform {
public:
    // Receives host messages: true when the object and method were found.
    using MessageHandler =
        std::function<bool(const std::string& object, const std::string& method, const std::string& arg)>;
    // The gallery's answer: a file path, or empty when the player cancelled.
    using PickHandler = std::function<void(const std::string& path)>;

    virtual ~Platform() = default;
    // A DesktopPlatform with no launch URL until Install.
    static Platform& Current();
    static void Install(std::unique_ptr<Platform> platform);

    // True only inside the Android host; the game sends to the host only then.
    virtual bool IsAndroid() const = 0;
    virtual std::string LaunchUrl() const = 0;

    // A static method of a host class, called with text arguments.
    virtual Result<void> CallStatic(const std::string& className, const std::string& method,
                                    const std::vector<std::string>& args) = 0;
    // Null when the host has no current activity.
    virtual HostActivity* CurrentActivity() = 0;

    // The engine installs the handler that finds the named object and calls its method; the
    // host (or the driver standing in for it) delivers through SendToObject.
    void SetMessageHandler(MessageHandler handler) { messageHandler = std::move(handler); }
    bool SendToObject(const std::string& object, const std::string& method, const std::string& arg);

    virtual bool HasGalleryPermission() const = 0;
    // Answers later, on the main thread (through the main-thread queue), like a real picker.
    virtual void PickImage(const std::string& title, const std::string& mimeType, PickHandler onPicked) = 0;

    virtual void SetClipboard(const std::string& text) = 0;
    virtual std::string Clipboard() const = 0;

    // Only http, https and whatsapp URLs are opened; others are refused with a warning.
    bool OpenUrl(const std::string& url);
    static bool IsAllowedUrl(std::string_view url);

    virtual std::string AppVersion() const = 0;
    virtual void Quit() = 0;
    virtual bool QuitRequested() const = 0;

protected:
    virtual void OpenAllowedUrl(const std::string& url) = 0;

private:
    MessageHandler messageHandler;
};

struct DesktopOptions {
    std::string launchUrl;
    std::string galleryFile; // what the gallery picker answers; empty means the player cancels
    std::string appVersion = "1.0.0";
};

class DesktopPlatform : public Platform {
public:
    explicit DesktopPlatform(DesktopOptions options = {});
    // Installs a fresh desktop platform and returns it.
    static DesktopPlatform& InstallNew(DesktopOptions options = {});
    // The same with the launch URL, gallery file and app version of the settings.
    static DesktopPlatform& InstallFrom(const Settings& settings);

    bool IsAndroid() const override { return false; }
    std::string LaunchUrl() const override { return options.launchUrl; }
    void SetLaunchUrl(std::string url) { options.launchUrl = std::move(url); }

    // Recorded, nothing is sent: there is no host on the desktop.
    Result<void> CallStatic(const std::string& className, const std::string& method,
                            const std::vector<std::string>& args) override;
    const std::vector<HostCall>& HostCalls() const { return hostCalls; }

    HostActivity* CurrentActivity() override { return activity.get(); }
    void InstallActivity(std::shared_ptr<HostActivity> a) { activity = std::move(a); }

    bool HasGalleryPermission() const override { return galleryPermission; }
    void SetGalleryPermission(bool granted) { galleryPermission = granted; }
    void PickImage(const std::string& title, const std::string& mimeType, PickHandler onPicked) override;
    void SetGalleryFile(std::string path) { options.galleryFile = std::move(path); }

    // The window front end plugs SDL's clipboard in here; without it the clipboard is in memory.
    void SetClipboardHooks(std::function<std::string()> get, std::function<void(const std::string&)> set);
    void SetClipboard(const std::string& text) override;
    std::string Clipboard() const override;

    // The window front end may open URLs for real; without it they are only recorded.
    void SetUrlOpener(std::function<void(const std::string&)> opener) { urlOpener = std::move(opener); }
    const std::vector<std::string>& OpenedUrls() const { return openedUrls; }

    std::string AppVersion() const override { return options.appVersion; }
    void Quit() override { quitRequested = true; }
    bool QuitRequested() const override { return quitRequested; }

protected:
    void OpenAllowedUrl(const std::string& url) override;

private:
    DesktopOptions options;
    std::vector<HostCall> hostCalls;
    std::shared_ptr<HostActivity> activity;
    bool galleryPermission = true;
    std::string clipboard;
    std::function<std::string()> clipboardGet;
    std::function<void(const std::string&)> clipboardSet;
    std::function<void(const std::string&)> urlOpener;
    std::vector<std::string> openedUrls;
    bool quitRequested = false;
};

} // namespace engine
