#pragma once
// The far end of a serial "cable" for the tembrel-cli tests, and a serial port started on the
// near end.

#include "fixtures/cli_process.h"
#include "fixtures/wait_until.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <unistd.h>
#include <vector>

namespace tembrel::test {

// The test's end of the cable, opened raw (socat made both ends raw) and non-blocking.
class FarEnd {
public:
    explicit FarEnd(const std::string& device)
        : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~FarEnd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    void Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n > 0)
                bytes.remove_prefix(static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw std::runtime_error(std::string("FarEnd::Write: ") + std::strerror(errno));
        }
    }

    // Everything received so far, once at least `size` bytes have come (or the wait ended).
    const std::string& ReceiveAtLeast(std::size_t size)
    {
        WaitUntil([&] {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
                received_.append(buffer, static_cast<std::size_t>(n));
            return received_.size() >= size;
        });
        return received_;
    }
    // The same, and forgets it: the next call starts empty.
    std::string TakeAtLeast(std::size_t size)
    {
        ReceiveAtLeast(size);
        return std::exchange(received_, {});
    }

private:
    int fd_ = -1;
    std::string received_;
};

// Starts tembrel-cli serial on `device` and waits until it has the line open or has ended.
inline std::unique_ptr<CliProcess> LaunchSerial(const std::string& device, std::vector<std::string> options)
{
    std::vector<std::string> args{"serial", "--device", device};
    args.insert(args.end(), options.begin(), options.end());
    auto cli = std::make_unique<CliProcess>(args);
    WaitUntil([&] { return cli->HasOpen(device) || !cli->Running(); });
    return cli;
}

// The same, in a test that fails when the line did not open.
inline std::unique_ptr<CliProcess> StartSerial(const std::string& device, std::vector<std::string> options)
{
    auto cli = LaunchSerial(device, std::move(options));
    EXPECT_TRUE(cli->HasOpen(device) && cli->Running()) << cli->Stderr();
    return cli;
}

} // namespace tembrel::test
