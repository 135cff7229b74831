// The demo's keys and numbers: one seeded generator whose sequence the
// language fixes (mt19937_64), so the same seed gives the same keys, codes and
// amounts on every machine. Each part of the demo draws from its own
// sequence in a fixed order; the order of the draws is part of the demo.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/automation/guid.h"

namespace pelta::bll {

// The administrator the first migration creates: who wrote the demo rows.
inline constexpr const char* kDemoAdminId = "{0B9E3D5A-1C2F-4A6B-8D7E-3F5A9C1B2E40}";

class DemoSequence {
public:
    explicit DemoSequence(uint64_t seed) : rng_(seed) {}

    // A random (version 4) GUID key as text, from two draws.
    std::string key() {
        Guid g;
        for (int i = 0; i < 16; i += 8) {
            const uint64_t v = rng_();
            for (int k = 0; k < 8; ++k)
                g.bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0F) | 0x40);
        g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);
        return g.toString();
    }
    // A number from 0 to n - 1, from one draw.
    uint64_t below(uint64_t n) { return rng_() % n; }
    // `count` decimal digits, a draw each.
    std::string digits(int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s.push_back(static_cast<char>('0' + below(10)));
        return s;
    }

private:
    std::mt19937_64 rng_;
};

}  // namespace pelta::bll
