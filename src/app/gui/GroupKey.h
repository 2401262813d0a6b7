#pragma once

#include <QString>

// One ingredient group: its therapeutic category number and generic name, as windows hand it to
// each other.
struct GroupKey {
    QString number;
    QString name;
};
