#pragma once

#include "platform/ads/ad_provider.h"

#include <string>
#include <vector>

namespace toni::testing {

// An ad network that only notes what it is asked, in a journal of lines such as
// "load banner <unit> 320x50 top" or "show 3"; the test reports its events through `events`.
// The journal lives in the provider, which the world keeps until its very end.
class RecordingAdProvider : public AdProvider {
public:
    void initialize(const std::string& app_id, AdEventSink& sink) override {
        events = &sink;
        journal.push_back("initialize " + app_id);
    }
    void load(const AdLoad& load) override {
        static const char* formats[] = {"banner", "interstitial", "rewarded_video"};
        std::string line =
            std::string("load ") + formats[static_cast<int>(load.format)] + " " + load.unit_id;
        if (load.format == AdFormat::banner)
            line += " " + std::to_string(load.size.width) + "x" + std::to_string(load.size.height) +
                    (load.position == AdPosition::top ? " top" : " bottom");
        journal.push_back(line);
        loads.push_back(load);
    }
    void show(AdId ad) override { journal.push_back("show " + std::to_string(ad)); }
    void forget(AdId ad) override { journal.push_back("forget " + std::to_string(ad)); }

    std::vector<std::string> journal;
    AdEventSink* events = nullptr;
    std::vector<AdLoad> loads;
};

} // namespace toni::testing
