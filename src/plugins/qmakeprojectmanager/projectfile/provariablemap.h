#pragma once

#include "provalue.h"
#include "provaluelist.h"

#include <QHash>

#include <deque>

// One scope's variables; names carry their hash.
using ProVariableMap = QHash<ProValue, ProValueList>;

// Bottom = the evaluation's global scope; each user-function call pushes a map.
// A deque keeps references to the other maps valid while one is pushed.
using ProScopeStack = std::deque<ProVariableMap>;
