#pragma once

#include <functional>

namespace toni::testing {

// Heap allocations (calls of operator new, on any thread) made while `work` runs. Linking
// toni_test_allocations puts a counting operator new into the test program.
long allocations_during(const std::function<void()>& work);

} // namespace toni::testing
