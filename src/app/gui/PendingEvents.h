#pragma once

#include <functional>

class QObject;

// Runs next once the events waiting now (paints, timers, input) have had their turn, and only if
// context still lives then: how a window lets itself paint before work that takes a while.
void afterPendingEvents(QObject* context, std::function<void()> next);
