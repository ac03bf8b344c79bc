#include "differential.h"
namespace reference {
const std::vector<uint32_t> &random_seeds() { static const std::vector<uint32_t> s; return s; }
DiffCart random_cart(uint32_t seed) { DiffCart c; c.name = "random." + std::to_string(seed); return c; }
}
