#pragma once

#include <chrono>

namespace host {

/// Virtual time. It passes only through a module's delays and through `advance_clock`.
std::chrono::microseconds now();
void advance_clock(std::chrono::microseconds time);

}  // namespace host
