// libcurl, loaded when the first request needs it rather than when the program starts.
//
// libcurl brings two dozen libraries of its own (Kerberos, LDAP, SSH, GnuTLS...), which cost a
// third of the start-up of a board that never makes a request. The few entry points the HTTP
// client uses are defined here and forward to the library opened on first use; without it,
// each one fails the way libcurl reports a failure, and the request ends with an error.
#include "engine/io/log.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

struct Curl {
    void* lib = nullptr;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_mime_init) mime_init = nullptr;
    decltype(&curl_mime_free) mime_free = nullptr;
    decltype(&curl_mime_addpart) mime_addpart = nullptr;
    decltype(&curl_mime_name) mime_name = nullptr;
    decltype(&curl_mime_data) mime_data = nullptr;
    decltype(&curl_mime_filename) mime_filename = nullptr;
    decltype(&curl_mime_type) mime_type = nullptr;

    template <class F>
    bool Bind(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(lib, name));
        return f != nullptr;
    }

    Curl() {
        lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            engine::Log::Error(std::string("[HTTP] libcurl could not be loaded: ") + (why ? why : "unknown"));
            return;
        }
        const bool all =
            Bind(global_init, "curl_global_init") && Bind(easy_init, "curl_easy_init") &&
            Bind(easy_setopt, "curl_easy_setopt") && Bind(easy_getinfo, "curl_easy_getinfo") &&
            Bind(easy_cleanup, "curl_easy_cleanup") && Bind(easy_strerror, "curl_easy_strerror") &&
            Bind(slist_append, "curl_slist_append") && Bind(slist_free_all, "curl_slist_free_all") &&
            Bind(multi_init, "curl_multi_init") && Bind(multi_cleanup, "curl_multi_cleanup") &&
            Bind(multi_add_handle, "curl_multi_add_handle") &&
            Bind(multi_remove_handle, "curl_multi_remove_handle") &&
            Bind(multi_perform, "curl_multi_perform") && Bind(multi_poll, "curl_multi_poll") &&
            Bind(multi_info_read, "curl_multi_info_read") && Bind(mime_init, "curl_mime_init") &&
            Bind(mime_free, "curl_mime_free") && Bind(mime_addpart, "curl_mime_addpart") &&
            Bind(mime_name, "curl_mime_name") && Bind(mime_data, "curl_mime_data") &&
            Bind(mime_filename, "curl_mime_filename") && Bind(mime_type, "curl_mime_type");
        if (!all) {
            engine::Log::Error("[HTTP] libcurl lacks an entry point this client needs");
            dlclose(lib);
            lib = nullptr;
        }
    }
    bool Ok() const { return lib != nullptr; }
};

// Opened once, on first use, by whichever thread gets there first.
const Curl& Lib() {
    static const Curl curl;
    return curl;
}

} // namespace

// The parentheses keep libcurl's type-checking macros off these definitions.
extern "C" {

CURLcode(curl_global_init)(long flags) {
    return Lib().Ok() ? Lib().global_init(flags) : CURLE_FAILED_INIT;
}

CURL*(curl_easy_init)(void) {
    return Lib().Ok() ? Lib().easy_init() : nullptr;
}

// An option's value is a long, a pointer (to data or a function), a curl_off_t or a blob
// pointer, told apart by the option's number range the way libcurl itself does.
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
    if (!Lib().Ok()) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = Lib().easy_setopt(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        rc = Lib().easy_setopt(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        rc = Lib().easy_setopt(curl, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        rc = Lib().easy_setopt(curl, option, va_arg(args, curl_off_t));
    } else {
        rc = Lib().easy_setopt(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return rc;
}

// Every kind of information is returned through a pointer.
CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
    if (!Lib().Ok()) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return Lib().easy_getinfo(curl, info, out);
}

void(curl_easy_cleanup)(CURL* curl) {
    if (Lib().Ok()) Lib().easy_cleanup(curl);
}

const char*(curl_easy_strerror)(CURLcode code) {
    return Lib().Ok() ? Lib().easy_strerror(code) : "libcurl could not be loaded";
}

struct curl_slist*(curl_slist_append)(struct curl_slist* list, const char* data) {
    return Lib().Ok() ? Lib().slist_append(list, data) : list;
}

void(curl_slist_free_all)(struct curl_slist* list) {
    if (Lib().Ok()) Lib().slist_free_all(list);
}

CURLM*(curl_multi_init)(void) {
    return Lib().Ok() ? Lib().multi_init() : nullptr;
}

CURLMcode(curl_multi_cleanup)(CURLM* multi) {
    return Lib().Ok() ? Lib().multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_add_handle)(CURLM* multi, CURL* easy) {
    return Lib().Ok() ? Lib().multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_remove_handle)(CURLM* multi, CURL* easy) {
    return Lib().Ok() ? Lib().multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_perform)(CURLM* multi, int* running) {
    if (!Lib().Ok()) {
        if (running) *running = 0;
        return CURLM_BAD_HANDLE;
    }
    return Lib().multi_perform(multi, running);
}

CURLMcode(curl_multi_poll)(CURLM* multi, struct curl_waitfd extra[], unsigned int n, int ms, int* ret) {
    return Lib().Ok() ? Lib().multi_poll(multi, extra, n, ms, ret) : CURLM_BAD_HANDLE;
}

CURLMsg*(curl_multi_info_read)(CURLM* multi, int* left) {
    if (!Lib().Ok()) {
        if (left) *left = 0;
        return nullptr;
    }
    return Lib().multi_info_read(multi, left);
}

curl_mime*(curl_mime_init)(CURL* easy) {
    return Lib().Ok() ? Lib().mime_init(easy) : nullptr;
}

void(curl_mime_free)(curl_mime* mime) {
    if (Lib().Ok()) Lib().mime_free(mime);
}

curl_mimepart*(curl_mime_addpart)(curl_mime* mime) {
    return Lib().Ok() ? Lib().mime_addpart(mime) : nullptr;
}

CURLcode(curl_mime_name)(curl_mimepart* part, const char* name) {
    return Lib().Ok() ? Lib().mime_name(part, name) : CURLE_FAILED_INIT;
}

CURLcode(curl_mime_data)(curl_mimepart* part, const char* data, size_t size) {
    return Lib().Ok() ? Lib().mime_data(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode(curl_mime_filename)(curl_mimepart* part, const char* name) {
    return Lib().Ok() ? Lib().mime_filename(part, name) : CURLE_FAILED_INIT;
}

CURLcode(curl_mime_type)(curl_mimepart* part, const char* type) {
    return Lib().Ok() ? Lib().mime_type(part, type) : CURLE_FAILED_INIT;
}

} // extern "C"
