#include "update/MinimumRate.h"

MinimumRate::MinimumRate(qint64 bytesPerSecond, qint64 windowMs)
    : m_bytesPerSecond(bytesPerSecond), m_windowMs(windowMs) {}

void MinimumRate::record(qint64 atMs, qint64 totalBytes) {
    if (!m_samples.empty() && m_samples.back().total == totalBytes)
        return; // the total is a step function: only its steps matter
    m_samples.push_back(Sample{atMs, totalBytes});
}

bool MinimumRate::tooSlow(qint64 nowMs) {
    if (m_bytesPerSecond <= 0 || m_windowMs <= 0 || nowMs < m_windowMs || m_samples.empty())
        return false;
    const qint64 from = nowMs - m_windowMs;
    // Keep the last step at or before the window's start: it is the total there.
    while (m_samples.size() >= 2 && m_samples[1].atMs <= from)
        m_samples.pop_front();
    const qint64 atStart = m_samples.front().atMs <= from ? m_samples.front().total : 0;
    const qint64 required = m_bytesPerSecond * m_windowMs / 1000;
    return m_samples.back().total - atStart < required;
}
