#pragma once

#include "update/UpdateError.h"

#include <QString>

// The texts the update window shows when the update ends without completing: one sentence for
// what failed (the kind), the fact, and what becomes of the data.
class UpdateMessage {
public:
    static QString failure(const UpdateError& error);
    static QString cancelled();
};
