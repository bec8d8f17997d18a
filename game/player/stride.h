#pragma once

namespace toni {

// Counts the ground a walker covers and tells when the next foot comes down.
class Stride {
public:
    static constexpr float k_length = 2.0f; // metres between two footfalls at a run

    // Adds `metres` of travel; true when a footfall happens within it.
    bool walked(float metres) {
        travelled_ += metres;
        if (travelled_ < k_length) return false;
        travelled_ -= k_length * static_cast<float>(static_cast<int>(travelled_ / k_length));
        return true;
    }

private:
    float travelled_ = 0.0f;
};

} // namespace toni
