#pragma once

#include <QtGlobal>
#include <deque>

// The slowest transfer the update accepts: at least a given number of bytes per second over every
// window of time, the window sliding along the transfer. A server that sends a burst now and then
// keeps any short-term measure high, yet falls below this one during its pauses.
class MinimumRate {
public:
    // bytesPerSecond 0 (or no window): no minimum.
    MinimumRate(qint64 bytesPerSecond = 0, qint64 windowMs = 0);

    // The transfer has brought totalBytes by atMs (milliseconds since it started, never going
    // back); the first call should be (0, 0).
    void record(qint64 atMs, qint64 totalBytes);
    // Whether the window that ends at nowMs brought fewer bytes than required; never before a
    // whole window has passed.
    bool tooSlow(qint64 nowMs);
    // When tooSlow() turns true if nothing more arrives (more bytes only put it later); -1 with no
    // minimum. A transfer waits for this moment instead of asking again and again.
    qint64 slowFrom() const;

    qint64 bytesPerSecond() const { return m_bytesPerSecond; }
    qint64 windowMs() const { return m_windowMs; }

private:
    struct Sample {
        qint64 atMs;
        qint64 total;
    };
    qint64 m_bytesPerSecond;
    qint64 m_windowMs;
    void dropBefore(qint64 fromMs);

    std::deque<Sample> m_samples; // where the running total changed, oldest first
};
