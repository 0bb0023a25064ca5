// The operator's commands on accounts and on what the home screen shows: suspending, banning or
// reinstating a player (their tokens go at once, so they are signed out everywhere), and adding
// a banner picture to the folder the backend serves banners from.
#include "admin/admin.h"

#include "backend/routes.h"
#include "store/sql_accounts.h"

#include <cctype>
#include <ostream>
#include <system_error>

namespace server::admin {

namespace {

// Puts the words back together that the shell split, with one space between them: {"u7", "too",
// "rude"} from 1 gives "too rude". With `from` at or past the end the result is empty.
std::string Joined(const std::vector<std::string>& words, size_t from) {
    std::string out;
    for (size_t i = from; i < words.size(); ++i)
        out += (out.empty() ? "" : " ") + words[i];
    return out;
}

// The one path behind ban, suspend and reinstate; only `status` differs. RunAdmin has checked the
// argument count, so args[0] is there.
int SetStatus(AdminCall& call, const std::vector<std::string>& args, store::AccountStatus status) {
    const std::string& userId = args[0];
    // Looked up first so that an unknown id gets its own message, and so that the confirmation can
    // name the player.
    const auto user = call.store.UserById(userId);
    if (!user) {
        call.err << "no user " << Printable(userId) << std::endl;
        return 1;
    }
    store::SqlAccounts accounts(call.store.Database());
    // Whatever follows the user id is the reason. A command given the id alone, as reinstate
    // always is, passes an empty one.
    if (!accounts.SetStatus(userId, status, Joined(args, 1), call.store.Now())) {
        call.err << "user " << Printable(userId) << " could not be changed" << std::endl;
        return 1;
    }
    call.out << "user " << Printable(userId) << " (" << Printable(user->name) << ") is now "
             << store::StatusName(status) << std::endl;
    return 0;
}

// The file's own name, reduced to what the banner route accepts: letters, digits, '.', '_' and
// '-', the extension in lower case.
std::string BannerName(const std::filesystem::path& source) {
    // "My Photo!.PNG" splits into "My Photo!" and ".PNG" and ends up as "My-Photo-.png". In
    // "a.b.png" the inner dot belongs to the stem, so the name becomes "a-b.png".
    std::string stem = source.stem().string(), ext = source.extension().string();
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '-';
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A name that began with a space, a dot or another replaced character now begins with '-', and
    // gets a word in front: "-x" becomes "banner-x".
    if (stem.empty() || stem.front() == '-') stem = "banner" + stem;
    // The banner route takes names of up to 128 characters; cutting the stem at 100 leaves 28 for
    // the extension.
    return stem.substr(0, 100) + ext;
}

// Copies first and checks afterwards, because the check looks at a file by its folder and final
// name. A picture that fails it is taken out again, so a refused file does not stay among the
// banners.
int AddBanner(AdminCall& call, const std::vector<std::string>& args) {
    const std::filesystem::path source = args[0];
    const std::filesystem::path folder = call.dataDir / "banners";
    const std::string name = BannerName(source);
    std::error_code ec;
    // An error here is not reported by itself: `ec` is used again below, and a folder that could
    // not be made shows up as a failed copy.
    std::filesystem::create_directories(folder, ec);
    // Two different source names can reduce to the same banner name, such as "a b.png" and
    // "a-b.png"; the second is refused here.
    if (std::filesystem::exists(folder / name, ec)) {
        call.err << "a banner named " << name << " is there already: remove it or rename the file"
                 << std::endl;
        return 1;
    }
    // Without copy options an existing target is an error, so even a file that appeared since the
    // check above is not overwritten.
    if (!std::filesystem::copy_file(source, folder / name, ec) || ec) {
        call.err << "cannot copy " << Printable(source.string()) << ": " << ec.message() << std::endl;
        return 1;
    }
    if (!backend::IsServableBanner(folder, name)) {
        // This can only be the copy just made, since a name already taken has returned earlier.
        std::filesystem::remove(folder / name, ec);
        call.err << Printable(source.string())
                 << " is not a PNG or JPEG picture of at most the banner size: not added" << std::endl;
        return 1;
    }
    call.out << "banner " << name << " added: served at /banners/" << name << std::endl;
    return 0;
}

} // namespace

// The minimum of 1 is what lets the handlers read args[0] unchecked. SIZE_MAX on ban and suspend
// lets the operator type the reason without quotes; neither demands one.
std::vector<AdminCommand> AccountCommands() {
    using store::AccountStatus;
    return {
        {{"user", "ban"},
         "USERID REASON...",
         "ban a player: signed out everywhere, sign-in refused",
         1,
         SIZE_MAX,
         [](AdminCall& c, const auto& a) { return SetStatus(c, a, AccountStatus::Banned); }},
        {{"user", "suspend"},
         "USERID REASON...",
         "suspend a player until reinstated",
         1,
         SIZE_MAX,
         [](AdminCall& c, const auto& a) { return SetStatus(c, a, AccountStatus::Suspended); }},
        {{"user", "reinstate"},
         "USERID",
         "lift a ban or suspension",
         1,
         1,
         [](AdminCall& c, const auto& a) { return SetStatus(c, a, AccountStatus::Active); }},
        {{"banner", "add"},
         "FILE",
         "copy a PNG or JPEG picture into the banners the home screen shows",
         1,
         1,
         AddBanner},
    };
}

} // namespace server::admin
