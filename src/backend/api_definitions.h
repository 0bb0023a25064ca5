// The backend's endpoint paths. Every path begins with "/" and is appended to BASE_URL() by
// plain concatenation; the screens build their own bodies and read their own replies.
#pragma once

#include <string>

struct APIDefinitions {
    // The backend origin from the backend URL setting, without a trailing slash (one in the
    // setting is trimmed, with a warning).
    static const std::string& BASE_URL();

    // Sign-in
    inline static const std::string SEND_OTP = "/api/v1/auth/sendOtp";
    inline static const std::string VERIFY_OTP = "/api/v1/auth/verifyOtp";
    inline static const std::string GOOGLE_LOGIN = "/api/v1/auth/google/authenticate";
    // Signing out (POST "{}" with the bearer token): this session, or every session of the account.
    inline static const std::string LOGOUT = "/api/v1/auth/logout";
    inline static const std::string LOGOUT_ALL = "/api/v1/auth/logout-all";

    // Profile (fetched with POST and "{}")
    inline static const std::string GET_PROFILE = "/api/v1/member/getprofile";
    inline static const std::string UPDATE_PROFILE = "/api/v1/member/update-profile";
    inline static const std::string APPLY_REFER_CODE = "/api/v1/member/apply-refer-code";
    inline static const std::string ASSIGN_CASHIER = "/api/v1/member/assign-cashier";

    // Tables (POST under the auth prefix, spelled the backend's way)
    inline static const std::string GET_SLOTS = "/api/v1/auth/getSlotes";

    // Money
    inline static const std::string GET_DEPOSIT_METHODS = "/api/v1/deposit-management/methods/active";
    inline static const std::string CREATE_DEPOSIT_TRANSACTION =
        "/api/v1/deposit-management/transactions/create";
    inline static const std::string GET_WITHDRAW_METHODS = "/api/v1/member/withdraw-methods";
    inline static const std::string WITHDRAW_REQUEST = "/api/v1/member/withdraw";
    inline static const std::string GET_DEPOSIT_HISTORY = "/api/v1/member/getDepositHistory";

    // History and community
    inline static const std::string GET_GAME_HISTORY = "/api/v1/member/getGameHistoryDetails";
    inline static const std::string GET_WIN_HIS = "/api/v1/member/getWinHis";
    inline static const std::string GET_REFERRAL_STATS = "/api/v1/referralSystem/getReferralStats";

    // App
    inline static const std::string GET_BANNERS = "/api/v1/banner/active";
    inline static const std::string GET_ONLINE_STATS = "/api/v1/app/online-stats";
    inline static const std::string GET_APP_CONFIG = "/api/v1/app/app-config";

    // Support tickets: TICKET_BASE + id, and TICKET_BASE + id + "/messages"
    inline static const std::string GET_TICKETS = "/api/v1/communication/tickets";
    inline static const std::string CREATE_TICKET = "/api/v1/communication/tickets/create";
    inline static const std::string TICKET_BASE = "/api/v1/communication/tickets/";

    // In the table, but nothing calls them: joining runs over the game server and the profile
    // picture is chosen on the device.
    inline static const std::string JOIN_GAME = "/api/v1/member/joinGame";
    inline static const std::string UPLOAD_PROFILE_PICTURE = "/api/v1/member/upload-profile-picture";
};
