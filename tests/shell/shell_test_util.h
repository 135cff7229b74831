// Helpers shared by the shell's tests.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "framework/user_agent.h"
#include "shell/event_channel.h"
#include "shell/session.h"

namespace pelta::shell::testing {

// Sessions that are released only when a test says so.
inline SessionOptions noReaping() {
    SessionOptions o;
    o.idleTimeout = std::chrono::hours(1);
    o.reapInterval = std::chrono::hours(1);
    return o;
}

// Prompts as a screen shows them through its user agent.
inline fw::Prompt question(std::string text, int32_t style, std::string caption = {}) {
    fw::Prompt p;
    p.text = std::move(text);
    p.style = style;
    p.caption = std::move(caption);
    return p;
}

inline fw::Prompt inputPrompt(std::string text, std::string title, Variant offered) {
    fw::Prompt p;
    p.kind = fw::PromptKind::InputBox;
    p.text = std::move(text);
    p.title = std::move(title);
    p.value = std::move(offered);
    return p;
}

inline fw::Prompt noticeAt(std::string control, std::string text, std::string title) {
    fw::Prompt p;
    p.kind = fw::PromptKind::Anchored;
    p.control = std::move(control);
    p.text = std::move(text);
    p.title = std::move(title);
    return p;
}

// The next event of `type` after `after` (which moves past it); raises when
// none comes within a generous bound, so that a broken build fails instead of hanging.
inline nlohmann::json nextEvent(EventChannel& channel, const std::string& type, uint64_t& after) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const Event& e : channel.waitAfter(after, std::chrono::milliseconds(200))) {
            after = e.sequence;
            if (e.type == type) return nlohmann::json::parse(e.data);
        }
    }
    throw std::runtime_error("no \"" + type + "\" event came");
}

// Polls `condition` until it holds; false when it never did within a generous bound.
template <class F>
bool eventually(F condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace pelta::shell::testing
