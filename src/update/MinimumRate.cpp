#include "update/MinimumRate.h"

#include <algorithm>

MinimumRate::MinimumRate(qint64 bytesPerSecond, qint64 windowMs)
    : m_bytesPerSecond(bytesPerSecond), m_windowMs(windowMs) {}

void MinimumRate::record(qint64 atMs, qint64 totalBytes) {
    if (!m_samples.empty() && m_samples.back().total == totalBytes)
        return; // the total is a step function: only its steps matter
    if (!m_samples.empty() && m_samples.back().atMs == atMs) {
        m_samples.back().total = totalBytes; // one step per millisecond is all the clock tells
        return;
    }
    m_samples.push_back(Sample{atMs, totalBytes});
    // Steps that cannot be a window's start any more would only pile up between checks.
    if (m_windowMs > 0)
        dropBefore(atMs - m_windowMs);
}

bool MinimumRate::tooSlow(qint64 nowMs) {
    if (m_bytesPerSecond <= 0 || m_windowMs <= 0 || nowMs < m_windowMs || m_samples.empty())
        return false;
    const qint64 from = nowMs - m_windowMs;
    dropBefore(from);
    const qint64 atStart = m_samples.front().atMs <= from ? m_samples.front().total : 0;
    const qint64 required = m_bytesPerSecond * m_windowMs / 1000;
    return m_samples.back().total - atStart < required;
}

qint64 MinimumRate::slowFrom() const {
    const qint64 required = m_bytesPerSecond * m_windowMs / 1000;
    if (m_bytesPerSecond <= 0 || m_windowMs <= 0 || required <= 0 || m_samples.empty())
        return -1; // tooSlow() never turns true
    if (m_samples.back().total < required)
        return m_windowMs;
    // The window is too thin once it starts at or after the first step that leaves less than
    // required between it and the last one.
    const qint64 last = m_samples.back().total;
    for (const Sample& s : m_samples)
        if (last - s.total < required)
            return std::max(m_windowMs, s.atMs + m_windowMs);
    return m_windowMs; // not reached: the last step leaves nothing after it
}

// Keeps the last step at or before fromMs: it is the total there.
void MinimumRate::dropBefore(qint64 fromMs) {
    while (m_samples.size() >= 2 && m_samples[1].atMs <= fromMs)
        m_samples.pop_front();
}
