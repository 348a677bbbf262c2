#pragma once
// A wait for a state, not for a time: polls `pred` until it holds; false once `timeout` has passed,
// which is generous, as the suites share a loaded machine.
#include <chrono>
#include <thread>

namespace quorvel {

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace quorvel
