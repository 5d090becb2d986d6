#pragma once
// The page encoder written the plain way: the working buffer is rebuilt and every pair recounted
// on each round. Slow, but easy to check against the published steps, so it serves as the
// oracle for the optimised encoder.
#include <cstdint>
#include <span>
#include <vector>

namespace bytepair_test {

std::vector<std::uint8_t> referenceEncodePage(std::span<const std::uint8_t> page);

} // namespace bytepair_test
