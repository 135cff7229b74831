/*
 * Tests how DialogBroker turns message boxes, input boxes, control notices and file or list
 * requests into "dialog" events on an EventChannel. It also checks that the broker blocks the
 * asking thread until the page answers by id or the broker is closed. Most tests run the asking
 * call on a std::async thread, read the published dialog with nextEvent while advancing a sequence
 * cursor, then answer, close or check what was refused. The free functions dialogJson and
 * dialogButtons are checked for the JSON and buttons the page reads from a request and its style.
 * EventChannel's bounded backlog and server-sent event format, and UiThread's call, post and stop,
 * are covered as well.
 */
#include "shell/dialog_broker.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "library/contracts/Constants.h"
#include "platform/system/system_facts.h"
#include "shell/downloads.h"
#include "shell/event_channel.h"
#include "shell/ui_thread.h"
#include "shell_test_util.h"

namespace pelta::shell {
namespace {

using namespace PeltaNom15;
using testing::inputPrompt;
using testing::nextEvent;
using testing::noticeAt;
using testing::question;

// The host name may appear in both the text and the bracketed details; each occurrence must reach
// the page as the word сървър, with the rest, including ":3" and the method path, unchanged.
TEST(DialogBroker, AnErrorsPlaceReachesThePageWithoutTheServersHostName) {
    const std::string host = pelta::hostName();
    // Needs a host name of at least two characters to look for; with a shorter one the test stops
    // rather than checking its replacement.
    ASSERT_GE(host.size(), 2u);
    DialogRequest r;
    r.text = "Грешка 5 в " + host;
    r.details = "[" + host + ":3] PeltaNom15.frmRatiosDetails.m_oForm_Save(12)";
    // dialogJson yields the JSON string the page receives for dialog id 1, so parsing it checks
    // the fields as the page sees them.
    nlohmann::json shown = nlohmann::json::parse(dialogJson(1, r));
    EXPECT_EQ(shown["text"], "Грешка 5 в сървър");
    EXPECT_EQ(shown["details"], "[сървър:3] PeltaNom15.frmRatiosDetails.m_oForm_Save(12)");
}

// ui.call blocks the async thread until the lambda returns on the UI thread, and messageBox blocks
// the UI thread itself, so any task posted afterwards queues behind the open question.
TEST(DialogBroker, QuestionBlocksTheUiThreadUntilAnswered) {
    EventChannel events;
    DialogBroker broker(events);
    UiThread ui;
    std::atomic<bool> laterTaskRan{false};

    auto answer = std::async(std::launch::async, [&] {
        return ui.call([&] {
            return broker.messageBox(
                question("Желаете ли да изтриете избраните неактивни номенклатури?",
                         vbYesNo | vbQuestion, "Валутни курсове"));
        });
    });
    // seen is the sequence cursor nextEvent reads after; reusing it lets the later wait for
    // dialog-closed see only newer events.
    uint64_t seen = 0;
    auto dialog = nextEvent(events, "dialog", seen);
    // Posted only after the dialog is seen, so the task is queued while the UI thread is already
    // inside messageBox.
    ui.post([&] { laterTaskRan = true; });

    EXPECT_EQ(dialog["kind"], "message");
    EXPECT_EQ(dialog["text"], "Желаете ли да изтриете избраните неактивни номенклатури?");
    EXPECT_EQ(dialog["caption"], "Валутни курсове");
    EXPECT_EQ(dialog["icon"], "question");
    // vbYesNo offers Yes then No; with no default-button bits in the style, the first button, Yes,
    // is the default.
    EXPECT_EQ(dialog["buttons"], nlohmann::json({vbYes, vbNo}));
    EXPECT_EQ(dialog["defaultButton"], vbYes);
    uint64_t id = dialog["id"];
    // waitingId reports the id of the dialog the broker is blocked on, and is empty again once
    // that dialog is answered.
    ASSERT_EQ(broker.waitingId(), id);

    // The thread waits: neither the question's caller nor the next task has run on.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_FALSE(laterTaskRan);

    // Buttons the question does not offer and other ids are refused; it still waits.
    EXPECT_EQ(broker.answer(id, {vbOK, {}}), DialogBroker::AnswerResult::InvalidButton);
    EXPECT_EQ(broker.answer(id + 1, {vbYes, {}}), DialogBroker::AnswerResult::UnknownDialog);
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    // Only an accepted answer releases messageBox, which returns the pressed button's value to the
    // async thread.
    EXPECT_EQ(broker.answer(id, {vbNo, {}}), DialogBroker::AnswerResult::Accepted);
    EXPECT_EQ(answer.get(), vbNo);
    // The id is retired after its answer, so a second reply to it is UnknownDialog.
    EXPECT_EQ(broker.answer(id, {vbYes, {}}), DialogBroker::AnswerResult::UnknownDialog);
    EXPECT_EQ(nextEvent(events, "dialog-closed", seen)["id"], id);
    // The UI thread resumes on its own schedule after messageBox returns, so the posted task is
    // polled for rather than checked once.
    EXPECT_TRUE(testing::eventually([&] { return laterTaskRan.load(); }));
    EXPECT_FALSE(broker.waitingId());
}

// The text an input box answers, or "(cancelled)".
std::string answered(std::future<std::optional<Variant>>& asked) {
    // get() blocks until the broker answers the inputBox on the async thread, and leaves the
    // future empty so the caller can assign it a new task.
    std::optional<Variant> value = asked.get();
    return value ? value->toString() : "(cancelled)";
}

TEST(DialogBroker, InputBoxCarriesTheDefaultInAndTheTextOut) {
    EventChannel events;
    DialogBroker broker(events);
    uint64_t seen = 0;

    auto asked = std::async(std::launch::async, [&] {
        return broker.inputBox(inputPrompt("Ново име:", "Преименуване", Variant("Стара стойност")));
    });
    auto dialog = nextEvent(events, "dialog", seen);
    EXPECT_EQ(dialog["kind"], "input");
    EXPECT_EQ(dialog["caption"], "Преименуване");
    EXPECT_EQ(dialog["value"], "Стара стойност");
    // OK carries the typed text back as the input box's result.
    EXPECT_EQ(broker.answer(dialog["id"], {vbOK, "Ново"}), DialogBroker::AnswerResult::Accepted);
    EXPECT_EQ(answered(asked), "Ново");

    // A number offered is shown as its text; without a title the caption is the title.
    fw::Prompt count = inputPrompt("Брой:", "", Variant(12));
    count.caption = "Етикети";
    // asked was emptied by get() in answered, so this assignment does not wait on the earlier
    // task.
    asked = std::async(std::launch::async, [&] { return broker.inputBox(count); });
    dialog = nextEvent(events, "dialog", seen);
    EXPECT_EQ(dialog["value"], "12");
    EXPECT_EQ(dialog["caption"], "Етикети");
    broker.answer(dialog["id"], {vbOK, {}});
    EXPECT_EQ(answered(asked), "") << "OK with no text answers empty text";

    // Cancel answers nothing, whatever text came with it.
    asked = std::async(std::launch::async, [&] {
        return broker.inputBox(inputPrompt("Ново име:", "", Variant("Стара")));
    });
    dialog = nextEvent(events, "dialog", seen);
    broker.answer(dialog["id"], {vbCancel, "пренебрегнат"});
    EXPECT_EQ(answered(asked), "(cancelled)");
}

// Both notices are shown from one async thread in order, so the second dialog is published only
// after the first is answered.
TEST(DialogBroker, AMessageAtAControlIsTitledByItsTitleElseItsCaption) {
    EventChannel events;
    DialogBroker broker(events);
    uint64_t seen = 0;
    fw::Prompt name = noticeAt("txtName", "Моля въведете име", "Липсва име");
    name.caption = "Контрагенти";
    name.hint = "Името е задължително";
    fw::Prompt bank = noticeAt("cboBank", "Моля изберете банка", "");
    bank.caption = "Контрагенти";
    auto shown = std::async(std::launch::async, [&] {
        broker.anchoredMessage(name);
        broker.anchoredMessage(bank);
    });
    auto dialog = nextEvent(events, "dialog", seen);
    EXPECT_EQ(dialog["kind"], "notice");
    // A notice names the control it points at and carries the prompt's hint to the page.
    EXPECT_EQ(dialog["control"], "txtName");
    EXPECT_EQ(dialog["caption"], "Липсва име");
    EXPECT_EQ(dialog["hint"], "Името е задължително");
    broker.answer(dialog["id"], {vbOK, {}});
    dialog = nextEvent(events, "dialog", seen);
    EXPECT_EQ(dialog["control"], "cboBank");
    // cboBank's notice has an empty title, so its caption Контрагенти is shown instead.
    EXPECT_EQ(dialog["caption"], "Контрагенти");
    broker.answer(dialog["id"], {vbOK, {}});
    // get() rethrows anything either call threw and confirms both returned.
    shown.get();
}

// Without a Downloads object the broker answers save and list requests with nothing, at once;
// given one, saveFile reserves a path.
TEST(DialogBroker, WithoutDownloadsOrScreensSavingAndChoosingAreCancelled) {
    EventChannel events;
    DialogBroker broker(events);
    fw::Prompt save;
    save.kind = fw::PromptKind::SaveFile;
    save.fileName = "../etiket.svg";
    EXPECT_FALSE(broker.saveFile(save));
    fw::ListPick pick;
    pick.caption = "Производител";
    EXPECT_FALSE(broker.chooseFromList(pick));
    EXPECT_EQ(events.lastSequence(), 0u) << "nothing is asked of the page";

    Downloads downloads(events);
    // The second broker shares the same channel but has a Downloads to reserve in.
    DialogBroker saving(events, &downloads);
    auto path = saving.saveFile(save);
    ASSERT_TRUE(path);
    // The ../ in the requested name is dropped and only the last component is kept.
    EXPECT_EQ(path->filename(), "etiket.svg");
}

// close() answers a waiting question as a closed window would for its style: Cancel where offered,
// otherwise No for Yes/No, Abort for Abort/Retry/Ignore and OK for OK alone.
TEST(DialogBroker, ClosingAnswersAsAClosedWindowWould) {
    struct Case {
        int32_t style;
        int32_t expected;
    };
    for (Case c : {Case{vbYesNo, vbNo}, Case{vbYesNoCancel, vbCancel}, Case{vbOKOnly, vbOK},
                   Case{vbOKCancel, vbCancel}, Case{vbRetryCancel, vbCancel},
                   Case{vbAbortRetryIgnore, vbAbort}}) {
        // Each case gets a new channel and broker, since a closed broker stays closed, and its
        // cursor restarts at 0.
        EventChannel events;
        DialogBroker broker(events);
        uint64_t seen = 0;
        auto answer = std::async(std::launch::async,
                                 [&] { return broker.messageBox(question("?", c.style)); });
        nextEvent(events, "dialog", seen);
        broker.close();
        EXPECT_EQ(answer.get(), c.expected) << "style " << c.style;
        EXPECT_NO_THROW(nextEvent(events, "dialog-closed", seen));
        // Later dialogs do not wait at all.
        EXPECT_EQ(broker.messageBox(question("?", c.style)), c.expected);
    }
    EventChannel events;
    DialogBroker broker(events);
    // Closed before anything is asked: inputBox answers nothing and the notice returns without
    // waiting.
    broker.close();
    EXPECT_FALSE(broker.inputBox(inputPrompt("?", "", Variant("запазена"))));
    EXPECT_NO_THROW(broker.anchoredMessage(noticeAt("txtName", "Моля въведете име", "")));
    EXPECT_EQ(events.lastSequence(), 0u);  // nothing was posted after closing
}

TEST(DialogBroker, DialogDescriptionFollowsTheStyle) {
    DialogRequest r;
    r.style = vbYesNoCancel | vbExclamation | 256;  // second button is the default
    auto j = nlohmann::json::parse(dialogJson(3, r));
    EXPECT_EQ(j["buttons"], nlohmann::json({vbYes, vbNo, vbCancel}));
    EXPECT_EQ(j["defaultButton"], vbNo);
    EXPECT_EQ(j["icon"], "exclamation");

    r.style = vbOKOnly | 512;  // a default beyond the buttons falls back to the first
    EXPECT_EQ(nlohmann::json::parse(dialogJson(4, r))["defaultButton"], vbOK);

    // r keeps the previous style; as a notice it still offers OK alone and names its control.
    r.kind = DialogKind::Notice;
    r.control = "cboBank";
    r.text = "Моля изберете банка";
    j = nlohmann::json::parse(dialogJson(5, r));
    EXPECT_EQ(j["kind"], "notice");
    EXPECT_EQ(j["control"], "cboBank");
    EXPECT_EQ(j["buttons"], nlohmann::json({vbOK}));

    r.text = std::string("bad \xff byte");  // never stops the page
    // Text with a byte that is not valid UTF-8 must still produce JSON the parser accepts.
    EXPECT_NO_THROW(nlohmann::json::parse(dialogJson(6, r)));
}

// Only the low four bits choose the buttons: 1 to 5 are the button groups, and the tested values
// from 8 to 15 offer OK alone, so 8 + 4 = 12 gives OK rather than Yes/No. Icon and default-button
// bits never change the buttons.
TEST(DialogBroker, AMessageBoxOffersTheButtonsOfTheLowFourBitsOfItsStyle) {
    const std::vector<int32_t> ok{vbOK}, yesNo{vbYes, vbNo}, yesNoCancel{vbYes, vbNo, vbCancel};
    struct Case {
        int32_t style;
        std::vector<int32_t> buttons;
    };
    for (const Case& c : {
             Case{4 + 32, yesNo},                         // vbYesNo + vbQuestion
             Case{3 + 256, yesNoCancel},                  // vbYesNoCancel + vbDefaultButton2
             Case{2 + 16, {vbAbort, vbRetry, vbIgnore}},  // vbAbortRetryIgnore + vbCritical
             Case{5 + 48 + 512, {vbRetry, vbCancel}},     // vbRetryCancel + vbExclamation + 3rd
             Case{1 + 64, {vbOK, vbCancel}},              // vbOKCancel + vbInformation
             Case{8, ok},                                 // no button group: OK alone
             Case{8 + 3, ok},
             Case{8 + 4 + 32, ok},
             Case{8 + 5, ok},
             Case{15 + 256, ok},
         }) {
        // dialogButtons and the buttons in dialogJson must agree for each style.
        EXPECT_EQ(dialogButtons(DialogKind::Message, c.style), c.buttons) << "style " << c.style;
        DialogRequest r;
        r.style = c.style;
        EXPECT_EQ(nlohmann::json::parse(dialogJson(1, r))["buttons"], nlohmann::json(c.buttons))
            << "style " << c.style;
    }
    // The page may answer only with a button offered; a closed window with OK.
    EventChannel events;
    DialogBroker broker(events);
    uint64_t seen = 0;
    // Style 8 + 4 has low bits 12, outside the groups, so only OK is offered.
    auto answer =
        std::async(std::launch::async, [&] { return broker.messageBox(question("?", 8 + 4)); });
    uint64_t id = nextEvent(events, "dialog", seen)["id"];
    EXPECT_EQ(broker.answer(id, {vbYes, {}}), DialogBroker::AnswerResult::InvalidButton);
    broker.close();
    EXPECT_EQ(answer.get(), vbOK);
}

// With room for three events, publishing sequences 1 to 5 leaves 3, 4 and 5; waitAfter(2) returns
// those newer than 2, and the zero timeout means it does not wait.
TEST(EventChannel, ReadersResumeAfterTheLastEventTheySaw) {
    EventChannel events(3);
    for (int i = 1; i <= 5; ++i)
        events.publish("screen", "{\"n\":" + std::to_string(i) + "}");
    auto after2 = events.waitAfter(2, std::chrono::milliseconds(0));
    ASSERT_EQ(after2.size(), 3u);  // the backlog keeps the last three
    EXPECT_EQ(after2.front().sequence, 3u);
    // Nothing is newer than 5, so a zero timeout returns at once, empty.
    EXPECT_TRUE(events.waitAfter(5, std::chrono::milliseconds(0)).empty());

    auto waiting = std::async(std::launch::async,
                              [&] { return events.waitAfter(5, std::chrono::seconds(30)); });
    events.close();
    EXPECT_TRUE(waiting.get().empty());  // closing wakes the reader at once
    // After close, publish adds nothing, so the last sequence stays 5.
    events.publish("screen", "{}");
    EXPECT_EQ(events.lastSequence(), 5u);
}

// Each line of the data becomes its own data: field, and a blank line ends the event, as the
// server-sent events format requires.
TEST(EventChannel, ServerSentEventsSplitDataAtLineBreaks) {
    EXPECT_EQ(formatServerSentEvent({7, "dialog", "{\"a\":1}"}),
              "id: 7\nevent: dialog\ndata: {\"a\":1}\n\n");
    EXPECT_EQ(formatServerSentEvent({8, "x", "one\ntwo"}),
              "id: 8\nevent: x\ndata: one\ndata: two\n\n");
}

// call runs the lambda on the UI thread and either returns its result or rethrows its exception in
// the caller. isCurrent is true only on that thread. After stop, call throws ThreadStopped and
// post returns false.
TEST(UiThread, CallsReturnResultsAndExceptionsAndFailAfterStop) {
    UiThread ui;
    EXPECT_EQ(ui.call([] { return 42; }), 42);
    EXPECT_TRUE(ui.call([&] { return ui.isCurrent(); }));
    EXPECT_FALSE(ui.isCurrent());
    EXPECT_THROW(ui.call([]() -> int { throw std::logic_error("x"); }), std::logic_error);
    ui.stop();
    EXPECT_THROW(ui.call([] { return 1; }), ThreadStopped);
    EXPECT_FALSE(ui.post([] {}));
}

}  // namespace
}  // namespace pelta::shell
