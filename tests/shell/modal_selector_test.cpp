// A selector's dialog waits on the session's thread while that same thread
// serves the requests of the list the dialog shows: the modal wait runs the
// tasks of that screen only, lets other sessions run meanwhile, and ends with
// the answer, the session's end or the thread's stop.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "library/contracts/Constants.h"
#include "shell/apartment.h"
#include "shell/dialog_broker.h"
#include "shell/event_channel.h"
#include "shell/ui_thread.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

using namespace PeltaNom15;
using testing::nextEvent;

// The modal wait is given a filter that accepts only tag 7, so tasks carrying that tag run inside
// the wait and untagged ones are held back until it ends.
TEST(ModalWait, ServesTheTasksOfItsScreenAndLeavesTheOthersForLater) {
    UiThread ui, other;
    std::atomic<bool> done{false}, entered{false};
    // Every push happens on ui's thread, either inside the modal or in tasks it runs, so the
    // vector needs no lock.
    std::vector<std::string> order;  // written on the thread only
    auto modal = std::async(std::launch::async, [&] {
        // ui.call runs the lambda on ui's thread and blocks the async thread until it returns, in
        // the way a session request occupies its thread.
        return ui.call([&] {
            entered = true;
            // The result is true here because the wait ends through done; the stopping-thread test
            // expects false.
            bool ended =
                ui.serveUntil([&] { return done.load(); }, [](int64_t tag) { return tag == 7; });
            order.push_back("modal ended");
            return ended;
        });
    });
    // Posting only after the modal has entered makes sure the tasks below meet the filter rather
    // than an idle thread.
    ASSERT_TRUE(testing::eventually([&] { return entered.load(); }));

    // A task for another screen waits; one for the screen shown runs at once,
    // inside the wait, and sees the other not run yet.
    std::promise<void> laterRan;
    ASSERT_TRUE(ui.post([&] {
        order.push_back("other screen");
        laterRan.set_value();
    }));
    {
        // The tag applies to tasks submitted from this thread while the object lives; the call
        // returns 1 because "shown screen" is the only entry, which proves the posted task has not
        // run yet.
        UiTaskTag tag(7);
        EXPECT_EQ(UiTaskTag::current(), 7);
        EXPECT_EQ(ui.call([&] {
            order.push_back("shown screen");
            return order.size();
        }),
                  1u);
        // Another session's thread runs while this one waits for its person.
        EXPECT_EQ(other.call([] { return 42; }), 42);
    }
    EXPECT_EQ(UiTaskTag::current(), 0) << "the tag ends with its scope";
    // A zero wait only polls: the modal is still blocked because done is false.
    EXPECT_EQ(modal.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    done = true;
    // Setting done alone is not enough; the wake makes the wait look at done again.
    ui.wake();
    EXPECT_TRUE(modal.get());
    laterRan.get_future().get();
    // The expected order is "shown screen", then "modal ended", then "other screen".
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], "modal ended");
    EXPECT_EQ(order[2], "other screen") << "the deferred task runs after the dialog";
}

TEST(ModalWait, AStoppingThreadEndsTheWait) {
    auto ui = std::make_unique<UiThread>();
    std::atomic<bool> entered{false};
    auto modal = std::async(std::launch::async, [&] {
        return ui->call([&] {
            entered = true;
            // The predicate never holds and the filter accepts every tag, so only stopping the
            // thread can end this wait.
            return ui->serveUntil([] { return false; }, [](int64_t) { return true; });
        });
    });
    ASSERT_TRUE(testing::eventually([&] { return entered.load(); }));
    // stop runs on a third thread because the test thread is the one waiting on modal.get().
    std::thread stopper([&] { ui->stop(); });
    EXPECT_FALSE(modal.get());
    stopper.join();
}

// A broker wired to a thread as a session wires it.
struct ModalBroker {
    // events is declared before broker, so it is already constructed when broker{events} takes it.
    EventChannel events;
    DialogBroker broker{events};
    UiThread ui;
    ModalBroker() {
        // The first hook serves only tasks tagged with the dialog's screen until the answer
        // arrives; the second is what the broker calls to wake that wait.
        broker.setModalWait(
            [this](int64_t screen, const std::function<bool()>& done) {
                ui.serveUntil(done, [screen](int64_t tag) { return tag == screen; });
            },
            [this] { ui.wake(); });
    }
    // The selector runs on ui's thread, started from an async thread the way a request would start
    // it, and the future delivers its result.
    std::future<std::optional<RowsChoice>> choose(int64_t screen) {
        return std::async(std::launch::async, [this, screen] {
            return ui.call([this, screen] { return broker.chooseRows(screen, "Производител"); });
        });
    }
};

TEST(ModalWait, ASelectorIsAnsweredWithTheRowsChosenWhileItsListIsServed) {
    ModalBroker m;
    uint64_t seen = 0;
    auto chosen = m.choose(12);
    auto dialog = nextEvent(m.events, "dialog", seen);
    EXPECT_EQ(dialog["kind"], "selector");
    EXPECT_EQ(dialog["screen"], 12);
    EXPECT_EQ(dialog["caption"], "Производител");
    // A selector shown without a clear caption offers only OK and Cancel.
    EXPECT_EQ(dialog["buttons"], nlohmann::json({vbOK, vbCancel}));
    uint64_t id = dialog["id"];
    EXPECT_EQ(m.broker.waitingId(), id);
    {
        UiTaskTag tag(12);
        // Tagged with the dialog's screen 12, this task passes the filter and runs during the open
        // selector.
        EXPECT_EQ(m.ui.call([] { return 5; }), 5) << "the list's rows are served meanwhile";
    }
    // vbYes is not among the offered buttons, so the answer is refused and the dialog stays open
    // for the next answer.
    EXPECT_EQ(m.broker.answer(id, {vbYes, {}, {}}), DialogBroker::AnswerResult::InvalidButton);
    // The answer holds the button, an empty second field, and then the current row "41" together
    // with the selected rows "41" and "43".
    DialogAnswer a{vbOK, {}, {"41", {"41", "43"}}};
    EXPECT_EQ(m.broker.answer(id, a), DialogBroker::AnswerResult::Accepted);
    auto rows = chosen.get();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->current, "41");
    EXPECT_EQ(rows->selected, (std::vector<std::string>{"41", "43"}));
    EXPECT_EQ(nextEvent(m.events, "dialog-closed", seen)["id"], id);
    EXPECT_FALSE(m.broker.waitingId());

    // Cancelled: the rows that came along are not taken.
    auto cancelled = m.choose(13);
    id = nextEvent(m.events, "dialog", seen)["id"];
    // Rows sent with Cancel are discarded and the selector yields an empty optional.
    m.broker.answer(id, {vbCancel, {}, {"41", {}}});
    EXPECT_FALSE(cancelled.get());
}

TEST(ModalWait, ASessionEndingDuringASelectorCancelsIt) {
    ModalBroker m;
    uint64_t seen = 0;
    auto chosen = m.choose(3);
    uint64_t id = nextEvent(m.events, "dialog", seen)["id"];
    // Closing the broker answers the pending selector as cancelled and announces its closing with
    // a dialog-closed event.
    m.broker.close();
    EXPECT_FALSE(chosen.get());
    EXPECT_EQ(nextEvent(m.events, "dialog-closed", seen)["id"], id);
    EXPECT_FALSE(m.choose(4).get()) << "later selectors are not shown at all";
    EXPECT_EQ(m.broker.answer(id, {vbOK, {}, {}}), DialogBroker::AnswerResult::UnknownDialog);
}

TEST(ModalWait, WithoutAModalWaitASelectorWaitsAsAMessageBoxDoes) {
    EventChannel events;
    DialogBroker broker(events);
    uint64_t seen = 0;
    // No modal wait has been set, so chooseRows simply blocks this async thread until answer is
    // called.
    auto chosen = std::async(std::launch::async, [&] { return broker.chooseRows(9, "Продукт"); });
    uint64_t id = nextEvent(events, "dialog", seen)["id"];
    broker.answer(id, {vbOK, {}, {"7", {}}});
    auto rows = chosen.get();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->current, "7");
}

TEST(ModalWait, ASelectorThatClearsItsChoiceOffersThatButtonAndAnswersItCleared) {
    EventChannel events;
    DialogBroker broker(events);
    uint64_t seen = 0;
    // Without a clear button there is no third answer.
    auto plain = std::async(std::launch::async, [&] { return broker.chooseRows(9, "Продукт"); });
    auto shown = nextEvent(events, "dialog", seen);
    // Without a clear caption the event has no "clear" field, and kSelectorClear is rejected as an
    // answer.
    EXPECT_FALSE(shown.contains("clear"));
    EXPECT_EQ(broker.answer(shown["id"], {kSelectorClear, {}, {}}),
              DialogBroker::AnswerResult::InvalidButton);
    broker.answer(shown["id"], {vbCancel, {}, {}});
    EXPECT_FALSE(plain.get());

    auto chosen = std::async(std::launch::async,
                             [&] { return broker.chooseRows(9, "Персони", "Изчистване"); });
    shown = nextEvent(events, "dialog", seen);
    EXPECT_EQ(shown["clear"], "Изчистване");
    EXPECT_EQ(shown["buttons"], (nlohmann::json{vbOK, vbCancel, kSelectorClear}));
    // The answer carries "7", yet the cleared choice reports cleared=true and an empty current
    // row.
    EXPECT_EQ(broker.answer(shown["id"], {kSelectorClear, {}, {"7", {"7"}}}),
              DialogBroker::AnswerResult::Accepted);
    auto rows = chosen.get();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->cleared);
    EXPECT_EQ(rows->current, "") << "a cleared choice names no row";
}

}  // namespace
}  // namespace pelta::shell
