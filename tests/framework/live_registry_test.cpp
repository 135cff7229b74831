// The register of live objects: lookups by owner and thread, and walks over
// an answer while the objects walked leave the register.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/live_registry.h"
#include "platform/automation/object.h"

namespace {

using pelta::fw::LiveRegistry;

// A part of a screen as the extenders are: it enters the register when made
// and leaves it when destroyed.
class Part {
public:
    Part(LiveRegistry<Part>& registry, const pelta::Object* owner)
        : registry_(registry), owner_(owner) {
        registry_.add(this);
    }
    ~Part() { registry_.remove(this); }
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    const pelta::Object* owner() const noexcept { return owner_; }

private:
    LiveRegistry<Part>& registry_;
    const pelta::Object* owner_;
};

class LiveRegistryTest : public ::testing::Test {
protected:
    LiveRegistry<Part> registry;
    pelta::Ref<pelta::Object> screen = pelta::makeRef<pelta::Object>();
    pelta::Ref<pelta::Object> other = pelta::makeRef<pelta::Object>();
};

TEST_F(LiveRegistryTest, AnOwnersPartsOnTheCallingThreadInTheOrderMade) {
    Part first(registry, screen.get());
    Part foreign(registry, other.get());
    Part unowned(registry, nullptr);  // not yet initialised
    auto second = std::make_unique<Part>(registry, screen.get());
    Part third(registry, screen.get());

    EXPECT_EQ(registry.ofOwner(screen.get()), (std::vector<Part*>{&first, second.get(), &third}));
    EXPECT_EQ(registry.ofOwner(other.get()), std::vector<Part*>{&foreign});
    EXPECT_TRUE(registry.ofOwner(nullptr).empty()) << "no owner is nobody's, not the unowned's";
    EXPECT_EQ(registry.firstOfOwner(nullptr), nullptr);
    EXPECT_EQ(registry.firstOfOwner(screen.get()), &first);
    EXPECT_EQ(registry.ofThread().size(), 5u);

    second.reset();
    EXPECT_EQ(registry.ofOwner(screen.get()), (std::vector<Part*>{&first, &third}));
}

TEST_F(LiveRegistryTest, AnotherThreadsPartsAreNeverAnswered) {
    std::unique_ptr<Part> theirs;
    std::vector<Part*> seenThere, ownThere;
    std::thread([&] {
        theirs = std::make_unique<Part>(registry, screen.get());
        // Asked from the thread that made it, it is there.
        seenThere = registry.ofOwner(screen.get());
        ownThere = registry.ofThread();
    }).join();
    EXPECT_EQ(seenThere, std::vector<Part*>{theirs.get()});
    EXPECT_EQ(ownThere, std::vector<Part*>{theirs.get()});
    Part mine(registry, other.get());

    EXPECT_TRUE(registry.ofOwner(screen.get()).empty());
    EXPECT_EQ(registry.ofThread(), std::vector<Part*>{&mine});
    // A thread started later (which the system may give the ended thread's
    // id) never finds what the ended one left: a new session's thread sees
    // nothing of an old session.
    std::vector<Part*> seen, seenLater;
    std::thread([&] {
        seen = registry.ofOwner(screen.get());
        seenLater = registry.ofThread();
    }).join();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(seenLater.empty());
    // Only the lookup of a form by its owner crosses threads.
    EXPECT_EQ(registry.firstOfOwner(screen.get()), theirs.get());

    theirs.reset();  // released on another thread than its own
    EXPECT_EQ(registry.firstOfOwner(screen.get()), nullptr);
}

TEST_F(LiveRegistryTest, PartsLeaveWhileAnAnswerIsWalked) {
    std::vector<std::unique_ptr<Part>> parts;
    for (int i = 0; i < 3; ++i)
        parts.push_back(std::make_unique<Part>(registry, screen.get()));
    Part kept(registry, other.get());

    // Each part closes while it is visited: the walk still reaches every
    // part of the answer, and the register is not held meanwhile.
    size_t visited = 0;
    for (Part* p : registry.ofOwner(screen.get())) {
        ++visited;
        for (auto& owned : parts)
            if (owned.get() == p) owned.reset();
        EXPECT_EQ(registry.ofThread().size(), 1u + 3u - visited);
    }
    EXPECT_EQ(visited, 3u);
    EXPECT_TRUE(registry.ofOwner(screen.get()).empty());
    EXPECT_EQ(registry.ofThread(), std::vector<Part*>{&kept});

    // A part made during a walk is in the next answer, not in this one.
    std::vector<std::unique_ptr<Part>> made;
    for (Part* p : registry.ofThread()) {
        EXPECT_EQ(p, &kept);
        made.push_back(std::make_unique<Part>(registry, other.get()));
    }
    EXPECT_EQ(registry.ofOwner(other.get()), (std::vector<Part*>{&kept, made[0].get()}));
}

}  // namespace
