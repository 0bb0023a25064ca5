/*
 * Checks the layer between the game and its host: opening URLs, calls and messages in both
 * directions, the image picker, the clipboard and quitting. Each test installs a fresh
 * DesktopPlatform, works through Platform::Current() as game code would, and then reads what the
 * desktop version recorded. The current platform, the log and the main-thread queue are shared by
 * the whole process, so the tests reset them or note a starting point first.
 */
#include "engine/core/platform.h"

#include <gtest/gtest.h>

#include "engine/core/dispatcher.h"
#include "engine/io/log.h"
#include "engine/io/settings.h"

using namespace engine;

namespace {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // Log searches start from this number, so a line left by an earlier test cannot satisfy a
        // check here.
        start = Log::LastSeq();
        // The three values are the launch URL, the file the gallery answers with and the app
        // version. The pointer gives access to the desktop-only recorders and switches, and it
        // belongs to this install.
        desktop = &DesktopPlatform::InstallNew({"ruvi://play?gameId=13", "/tmp/shot.png", "1.2.3"});
    }
    // Installs a default platform so that the next test does not inherit this one's values.
    void TearDown() override { DesktopPlatform::InstallNew(); }
    DesktopPlatform* desktop = nullptr;
    uint64_t start = 0;
};

} // namespace

TEST_F(PlatformTest, OnlyHttpHttpsAndWhatsappUrlsOpen) {
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme is compared without regard to case and must be followed by "//", which is why
    // "https:example.org" is refused. A raw space or line break is refused even with an accepted
    // scheme, while the encoded forms %20 and %0A pass.
    const Case cases[] = {
        {"https://example.org/update", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"whatsapp://send?text=Join%20me%0AABC123", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"ftp://example.org", false},
        {"market://details?id=x", false},
        {"https:example.org", false},
        {"whatsapp://send?text=two words", false},
        {"https://example.org/\r\nx", false},
        {"example.org", false},
        {"", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Platform::Current().OpenUrl(c.url), c.opens);
        if (c.opens) expected.push_back(c.url);
    }
    // Compares the whole list, so a refused URL that was recorded anyway would fail here too.
    EXPECT_EQ(desktop->OpenedUrls(), expected);
    EXPECT_TRUE(Log::Contains("[Platform] Refused to open a URL with scheme 'javascript'", start));
}

TEST_F(PlatformTest, HostCallsAreRecordedAndActivitiesNeedAnInstalledHost) {
    Platform& p = Platform::Current();
    EXPECT_FALSE(p.IsAndroid());
    EXPECT_EQ(p.LaunchUrl(), "ruvi://play?gameId=13");
    EXPECT_EQ(p.AppVersion(), "1.2.3");
    ASSERT_TRUE(p.CallStatic("com.qorveltreactnativevelmor.ReactNativeVelmorViewManager",
                             "sendMessageToMobileApp", {"{\"message\":\"hi\"}"})
                    .ok());
    ASSERT_EQ(desktop->HostCalls().size(), 1u);
    EXPECT_EQ(desktop->HostCalls()[0].method, "sendMessageToMobileApp");

    EXPECT_EQ(p.CurrentActivity(), nullptr);
    // The test keeps its own shared pointer so that it can read what was started after handing the
    // activity over.
    auto activity = std::make_shared<RecordingActivity>();
    desktop->InstallActivity(activity);
    ASSERT_NE(p.CurrentActivity(), nullptr);
    ASSERT_TRUE(p.CurrentActivity()
                    ->StartActivity({"riv.oroz.varnak.GoogleSignInActivity", {{"web_client_id", "id.apps"}}})
                    .ok());
    ASSERT_EQ(activity->started.size(), 1u);
    EXPECT_EQ(activity->started[0].extras.at("web_client_id"), "id.apps");

    EXPECT_FALSE(p.QuitRequested());
    p.Quit();
    EXPECT_TRUE(p.QuitRequested());

    Settings s;
    s.launchUrl = "ruvi://play?gameId=7";
    s.appVersion = "3.1";
    // This replaces the current platform, so the checks below go through Platform::Current() again
    // instead of p. The quit request made above does not carry over.
    DesktopPlatform::InstallFrom(s);
    EXPECT_EQ(Platform::Current().LaunchUrl(), "ruvi://play?gameId=7");
    EXPECT_EQ(Platform::Current().AppVersion(), "3.1");
    EXPECT_FALSE(Platform::Current().QuitRequested());
}

TEST_F(PlatformTest, HostMessagesReachTheInstalledReceiver) {
    Platform& p = Platform::Current();
    // With no handler set, the message is dropped, logged and answered with false.
    EXPECT_FALSE(p.SendToObject("GoogleSignIn", "OnGoogleSignInSuccess", "tok"));
    EXPECT_TRUE(
        Log::Contains("[Platform] Host message to GoogleSignIn.OnGoogleSignInSuccess dropped", start));
    std::vector<std::string> received;
    p.SetMessageHandler([&](const std::string& object, const std::string& method, const std::string& arg) {
        received.push_back(object + "." + method + "(" + arg + ")");
        // The handler's answer becomes the result of SendToObject. Both messages reach the
        // handler, including the one it turns down.
        return object == "GoogleSignIn";
    });
    EXPECT_TRUE(p.SendToObject("GoogleSignIn", "OnGoogleSignInFailed", "Canceled"));
    EXPECT_FALSE(p.SendToObject("Nobody", "Method", ""));
    EXPECT_EQ(received,
              (std::vector<std::string>{"GoogleSignIn.OnGoogleSignInFailed(Canceled)", "Nobody.Method()"}));
}

TEST_F(PlatformTest, GalleryAnswersOnTheNextDrainAndTheClipboardCanBePluggedIn) {
    // Empties the shared queue so that Drain below runs just the callbacks queued by this test.
    MainThreadQueue::Main().Clear();
    std::vector<std::string> picks;
    Platform& p = Platform::Current();
    EXPECT_TRUE(p.HasGalleryPermission());
    p.PickImage("Select Payment Screenshot", "image/*",
                [&](const std::string& path) { picks.push_back(path); });
    EXPECT_TRUE(picks.empty());
    // The answer is fixed when PickImage is called. Changing the file now, before the drain,
    // leaves the first pick at /tmp/shot.png and gives the second an empty path.
    desktop->SetGalleryFile(""); // the player cancels the second pick
    p.PickImage("Select Payment Screenshot", "image/*",
                [&](const std::string& path) { picks.push_back(path); });
    MainThreadQueue::Main().Drain();
    EXPECT_EQ(picks, (std::vector<std::string>{"/tmp/shot.png", ""}));
    desktop->SetGalleryPermission(false);
    EXPECT_FALSE(p.HasGalleryPermission());

    p.SetClipboard("UPI@bank");
    EXPECT_EQ(p.Clipboard(), "UPI@bank");
    std::string system;
    // The setter adds a prefix, so reading "sys:ABC123" back proves that the text went out through
    // one hook and came in through the other, not from a kept copy.
    desktop->SetClipboardHooks([&] { return system; }, [&](const std::string& t) { system = "sys:" + t; });
    p.SetClipboard("ABC123");
    EXPECT_EQ(system, "sys:ABC123");
    EXPECT_EQ(p.Clipboard(), "sys:ABC123");
}
