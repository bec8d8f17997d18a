/*
 * Reads the ad settings from a JSON file and checks each value by itself. A file or "ads" section
 * that cannot be used ends the reading with the defaults; after that, a bad value costs only its
 * own field and reading goes on. The ID checks also serve callers outside the loader.
 */
#include "platform/ads/ad_config.h"

#include "platform/core/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace toni {
namespace {

bool digits(std::string_view s, size_t count) {
    return s.size() == count &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Behind the prefix there must be exactly 27 characters: 16 digits, the separator at index 16, and
// 10 digits. The length is tested first, so the index and both substr calls stay in range.
bool is_ad_id(std::string_view id, char separator) {
    constexpr std::string_view prefix = "ca-app-pub-";
    if (!id.starts_with(prefix)) return false;
    id.remove_prefix(prefix.size());
    return id.size() == 27 && id[16] == separator && digits(id.substr(0, 16), 16) &&
           digits(id.substr(17), 10);
}

} // namespace

bool is_ad_app_id(std::string_view id) {
    return is_ad_id(id, '~');
}
bool is_ad_unit_id(std::string_view id) {
    return is_ad_id(id, '/');
}

AdConfig load_ad_config(const std::string& path) {
    using nlohmann::json;
    AdConfig config;
    std::ifstream in(path);
    // The last argument turns parse exceptions off and gives a discarded value instead. A file
    // that did not open becomes a null value, so both cases end in the one error below.
    const json doc = in.is_open() ? json::parse(in, nullptr, false) : json();
    if (doc.is_discarded() || !doc.is_object()) {
        log_error("configuration: " + path + " cannot be read as a JSON object");
        return config;
    }
    const auto ads = doc.find("ads");
    if (ads == doc.end() || !ads->is_object()) {
        log_error("configuration: " + path + " has no \"ads\" section");
        return config;
    }
    auto bad = [&](const std::string& key, const char* what) {
        log_error("configuration: " + path + ": ads." + key + " " + what);
    };
    // The output is assigned only after both checks pass, so a refused ID leaves its field empty.
    auto read_id = [&](const char* key, bool (*form)(std::string_view), std::string& out) {
        const auto v = ads->find(key);
        if (v == ads->end() || !v->is_string()) return bad(key, "must be a string");
        if (!form(v->get<std::string>())) return bad(key, "is not in the ad network's ID form");
        out = v->get<std::string>();
    };
    read_id("app_id", is_ad_app_id, config.app_id);
    read_id("banner_unit_id", is_ad_unit_id, config.banner_unit_id);
    read_id("interstitial_unit_id", is_ad_unit_id, config.interstitial_unit_id);
    read_id("rewarded_video_unit_id", is_ad_unit_id, config.rewarded_video_unit_id);

    // This section is optional: without it the defaults apply and nothing is logged.
    const auto local = ads->find("local_provider");
    if (local == ads->end()) return config;
    if (!local->is_object()) {
        bad("local_provider", "must be an object");
        return config;
    }
    // An absent key is silent, and both limits are allowed values. A failure_rate of 1.5 is logged
    // and the default 0.0 stays.
    auto read_number = [&](const char* key, double low, double high, const char* range,
                           double& out) {
        const auto v = local->find(key);
        if (v == local->end()) return;
        if (!v->is_number() || v->get<double>() < low || v->get<double>() > high)
            return bad(std::string("local_provider.") + key, range);
        out = v->get<double>();
    };
    read_number("load_seconds", 0.0, 3600.0, "must be a number from 0 to 3600",
                config.local.load_seconds);
    read_number("failure_rate", 0.0, 1.0, "must be a number from 0 to 1",
                config.local.failure_rate);
    if (const auto seed = local->find("seed"); seed != local->end()) {
        // True only for whole numbers written without a sign or fraction, so -1 and 1.5 are both
        // refused.
        if (seed->is_number_unsigned())
            config.local.seed = seed->get<uint64_t>();
        else
            bad("local_provider.seed", "must be a whole number of 0 or more");
    }
    return config;
}

} // namespace toni
