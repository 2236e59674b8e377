#pragma once

#include <production/BurnDVD/BurnDVDDriveEvents.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <deque>

// Device events a test sends through a pipe, read back through the watcher's socket notifier
// as the udev monitor's socket would bring them. Main thread only.
class PipeDriveEvents : public BurnDVDDriveEvents
{
public:
    PipeDriveEvents()
    {
        if (pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~PipeDriveEvents() override
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    int fileDescriptor() const override { return m_fds[0]; }
    std::optional<Event> receive() override
    {
        char byte;
        if (::read(m_fds[0], &byte, 1) != 1 || m_waiting.empty())
            return std::nullopt;
        Event event = m_waiting.front();
        m_waiting.pop_front();
        return event;
    }
    void send(const QString &action, const QMap<QString, QString> &properties)
    {
        m_waiting.push_back({ action, properties });
        const char byte = 1;
        EXPECT_EQ(::write(m_fds[1], &byte, 1), 1);
    }

private:
    int m_fds[2];
    std::deque<Event> m_waiting;
};
