#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace toni::testing {

// A web server on 127.0.0.1 at a port the system picks, for the life of the object. Add routes
// through server() before start(). It never touches the outside network.
class LoopbackServer {
public:
    LoopbackServer() { server_.set_tcp_nodelay(true); } // else a kept-alive redirect stalls 40 ms
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return server_; }

    // Binds and listens at once (connections queue until the accept loop runs).
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void stop() {
        if (!thread_.joinable()) return;
        // A stop before the accept loop has begun would be lost.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Pages that do not answer until the test lets them go (or 20 s have passed).
class HeldPages {
public:
    void wait_in_handler() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    int arrivals() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    void wait_for_arrivals(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [this, n] { return arrived_ >= n; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

} // namespace toni::testing
