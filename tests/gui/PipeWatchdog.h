// Lets go of a program stuck opening a named pipe: if it still waits after ten
// seconds, the other end is opened here, so its open returns and the test fails
// instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

class CPipeWatchdog {
public:
    explicit CPipeWatchdog(std::string path)
        : m_thread([this, path = std::move(path)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_done.wait_for(lock, std::chrono::seconds(10), [this] { return m_bDone; }))
                  return;
              m_bBlocked = true;
              lock.unlock();
              const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
              // Held a moment, so the program's read sees the other end before it goes.
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              if (fd >= 0)
                  ::close(fd);
          }) {}
    ~CPipeWatchdog() { Finish(); }
    CPipeWatchdog(const CPipeWatchdog&) = delete;
    CPipeWatchdog& operator=(const CPipeWatchdog&) = delete;
    // True when the program had to be let go.
    bool Finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bBlocked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    bool m_bBlocked = false;
    std::thread m_thread;
};
