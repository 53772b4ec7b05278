#include "common/guidhelper.h"

#include "platform/guid.h"

std::string CGuidHelper::NewGuidString() { return qz::platform::NewGuidText(); }
