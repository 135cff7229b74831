// Registration, the shared services, the host application, settings, bags,
// controls, menus, the user agent and the smaller extenders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/report/report_extender.h"
#include "framework/services.h"
#include "framework/user_agent.h"
#include "platform/data/recordset.h"
#include "test_screens.h"

namespace {

using namespace fwtest;
using pelta::fw::FormExtender;
using pelta::fw::ScriptedUserAgent;
namespace fs = std::filesystem;

// Fixture that clears the shared services before and after each test and removes the test's
// temporary directory. The directory name joins gtest's random seed with the test's name, so
// different tests and runs do not share files.
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        pelta::fw::registerFramework();
        pelta::fw::services()->reset();
    }
    void TearDown() override {
        pelta::fw::services()->reset();
        // The error_code overload of remove_all keeps TearDown from throwing when the directory
        // was never created.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Creates a form extender from its identifier with caption Тест and project PeltaNom15. A
    // non-empty layoutKey replaces the form name as the key its settings are kept under, as
    // SettingsAreKeptPerLayoutKeyAndInTheFile checks.
    pelta::Ref<FormExtender> makeForm(const std::string& name, const std::string& layoutKey = {}) {
        auto f = pelta::queryRef<FormExtender>(pelta::createObject(kProgIdFormExtender));
        f->Init(nullptr, "Тест", "PeltaNom15", name, 0);
        if (!layoutKey.empty()) f->SetLayoutKey(layoutKey);
        return f;
    }

    fs::path dir =
        fs::temp_directory_path() /
        ("pelta_fw_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(Services, EveryIdentifierCreatesItsKindAndTheServicesAreShared) {
    auto a = pelta::createObject(kProgIdFrameworkServices);
    auto b = pelta::createObject(kProgIdFrameworkServices);
    // Two creations of the services identifier give one object, and it is the object services()
    // returns; two form extenders, checked at the end, are distinct.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(pelta::implements<IFrameworkServices>(a.get()));
    // Both sides are compared as Object pointers because services() returns a typed reference.
    EXPECT_EQ(a.get(), static_cast<pelta::Object*>(pelta::fw::services().get()));

    EXPECT_TRUE(pelta::implements<IFormExtender>(pelta::createObject(kProgIdFormExtender).get()));
    EXPECT_TRUE(pelta::implements<IGridExtender>(pelta::createObject(kProgIdGridExtender).get()));
    EXPECT_TRUE(pelta::implements<IDetailOpener>(pelta::createObject(kProgIdDetailOpener).get()));
    EXPECT_TRUE(pelta::implements<ITreeExtender>(pelta::createObject(kProgIdTreeExtender).get()));
    EXPECT_TRUE(
        pelta::implements<ISplitterExtender>(pelta::createObject(kProgIdSplitterExtender).get()));
    EXPECT_TRUE(pelta::implements<ITabExtender>(pelta::createObject(kProgIdTabExtender).get()));
    EXPECT_TRUE(pelta::implements<IQuickFilterExtender>(
        pelta::createObject(kProgIdQuickFilterExtender).get()));
    EXPECT_TRUE(
        pelta::implements<IFooterExtender>(pelta::createObject(kProgIdFooterExtender).get()));
    EXPECT_TRUE(
        pelta::implements<IPresetExtender>(pelta::createObject(kProgIdPresetExtender).get()));
    EXPECT_TRUE(
        pelta::implements<IReportExtender>(pelta::createObject(kProgIdReportExtender).get()));
    EXPECT_TRUE(pelta::implements<IFieldExtender>(pelta::createObject(kProgIdFieldExtender).get()));
    EXPECT_NE(pelta::createObject(kProgIdFormExtender), pelta::createObject(kProgIdFormExtender));
}

TEST_F(Services, CreateObjectAnswersNullWhenRefused) {
    auto services = pelta::fw::services();
    // An unknown identifier answers null instead of throwing.
    EXPECT_FALSE(services->CreateObject("PeltaTrade15.NoSuchThing"));
    EXPECT_TRUE(services->CreateObject(kProgIdTabExtender));
    // Refusing the lower-case identifier makes creation from kProgIdTabExtender answer null until
    // allowObject lifts the refusal.
    services->refuseObject("peltacm15.tabextender");
    EXPECT_FALSE(services->CreateObject(kProgIdTabExtender));
    services->allowObject(kProgIdTabExtender);
    EXPECT_TRUE(services->CreateObject(kProgIdTabExtender));
    // An unknown form name also answers null.
    EXPECT_FALSE(services->HostApplication()->CreateForm("PeltaNom15.frmNoSuchForm"));

    // The pointer belongs to the thread: a new services lookup on this thread sees 11, a new
    // thread starts at 0, and its change to 13 does not reach this thread.
    services->SetMousePointer(11);
    EXPECT_EQ(pelta::queryRef<IFrameworkServices>(pelta::createObject(kProgIdFrameworkServices))
                  ->MousePointer(),
              11);
    // Another session's thread has a pointer of its own.
    int32_t there = -1;
    std::thread([&] {
        there = services->MousePointer();
        services->SetMousePointer(13);
    }).join();
    EXPECT_EQ(there, 0);
    EXPECT_EQ(services->MousePointer(), 11);
}

TEST_F(Services, HostApplicationHookLoggerAndConsole) {
    auto host = pelta::fw::services()->host();
    host->setLogName("demo");
    EXPECT_EQ(pelta::fw::services()->HostApplication()->LogName(), "demo");

    // With no action set, ErrorHook returns 0; after setErrorAction it returns that action. Both
    // calls are recorded with number, source and location.
    EXPECT_EQ(host->ErrorHook(13, "ctxRatios.pvInit", "Type mismatch", "line 3"), 0);
    host->setErrorAction(kErrorHookRetry);
    EXPECT_EQ(host->ErrorHook(5, "src", "desc", "loc"), kErrorHookRetry);
    auto offered = host->offeredErrors();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].number, 13);
    EXPECT_EQ(offered[0].source, "ctxRatios.pvInit");
    EXPECT_EQ(offered[1].location, "loc");

    // Each Print writes its text followed by \n. Length is compared with the byte size of the same
    // text, so each multibyte letter counts by its bytes.
    fs::create_directories(dir);
    auto logger = host->Logger();
    ASSERT_TRUE(logger);
    auto file = (dir / "errors.log").string();
    ASSERT_TRUE(logger->Open(file));
    logger->Print("first");
    logger->Print("второ");
    EXPECT_EQ(logger->Length(), static_cast<int64_t>(std::string("first\nвторо\n").size()));
    logger->Close();
    ASSERT_TRUE(logger->Open(file));  // appends
    logger->Print("third");
    logger->Close();
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "first\nвторо\nthird\n");
    // Opening a file inside a directory that does not exist fails.
    EXPECT_FALSE(logger->Open((dir / "missing" / "x.log").string()));

    // NextInstanceID rises by one on each call. AddInstance refuses a key already added, and
    // RemoveInstance refuses one already removed, so the count goes from 1 back to 0.
    auto console = host->DebugConsole();
    int32_t first = console->NextInstanceID();
    EXPECT_EQ(console->NextInstanceID(), first + 1);
    EXPECT_TRUE(console->AddInstance("ctxRatios#1", "ctxRatios"));
    EXPECT_FALSE(console->AddInstance("ctxRatios#1", "again"));
    EXPECT_EQ(console->InstanceCount(), 1);
    EXPECT_TRUE(console->RemoveInstance("ctxRatios#1"));
    EXPECT_FALSE(console->RemoveInstance("ctxRatios#1"));
    EXPECT_EQ(console->InstanceCount(), 0);

    // Option names match regardless of case, and an option never set reads empty.
    host->setOption("SearchByCodeFirst", pelta::Variant(true));
    EXPECT_TRUE(host->Option("searchbycodefirst").toBool());
    EXPECT_TRUE(host->Option("MatchMode").isEmpty());
}

TEST_F(Services, ClientSiteParameters) {
    // The second constructor argument makes the site a selector. setParameter returns the site so
    // calls chain, names match regardless of case, and an unset parameter reads empty.
    auto site = pelta::makeRef<pelta::fw::ClientSite>(nullptr, true);
    site->setParameter("MultiSelect", pelta::Variant(true)).setParameter("QuickFindText", "/12");
    EXPECT_TRUE(site->IsSelector());
    EXPECT_TRUE(site->Parameter("multiselect").toBool());
    EXPECT_EQ(site->Parameter("QuickFindText").toString(), "/12");
    EXPECT_TRUE(site->Parameter("CurrentValue").isEmpty());
}

TEST_F(Services, SettingsAreKeptPerUserOfTheFormsConnection) {
    // Each form gets its own connection with the given user name. Settings are kept per user and
    // layout key, so two users with the same key keep separate values, and a new form of the same
    // user reads them back.
    auto formOf = [&](const std::string& user) {
        auto connection = pelta::makeRef<PreparedConnection>();
        connection->userName = user;
        auto f = makeForm("frmItemsDetails", "{F0A1}");
        f->SetClientSite(pelta::makeRef<pelta::fw::ClientSite>(connection).get());
        return f;
    };
    auto ivan = formOf("ivan");
    auto maria = formOf("maria");
    ivan->SaveSetting("TreeLists", pelta::Variant("Баркодове"));
    maria->SaveSetting("TreeLists", pelta::Variant("Фасети на мерки"));
    EXPECT_EQ(ivan->GetSetting("TreeLists", {}).toString(), "Баркодове");
    EXPECT_EQ(maria->GetSetting("TreeLists", {}).toString(), "Фасети на мерки");
    EXPECT_EQ(formOf("ivan")->GetSetting("TreeLists", {}).toString(), "Баркодове")
        << "another form of the same user finds them";
    EXPECT_TRUE(formOf("petar")->GetSetting("TreeLists", {}).isEmpty());
    EXPECT_TRUE(makeForm("frmItemsDetails", "{F0A1}")->GetSetting("TreeLists", {}).isEmpty())
        << "a form without a connection has settings of its own";
}

TEST_F(Services, PresetsAreThePersonsOwnPerScreenWithTheirDescriptions) {
    // Builds a form and preset extender for one person and screen. The description saved with a
    // preset is whatever UpdateDescription writes at the moment of Save.
    auto presetsOf = [&](const std::string& user, const std::string& screen) {
        auto connection = pelta::makeRef<PreparedConnection>();
        connection->userName = user;
        auto f = makeForm("frmItemsFilter", "{F1L7}");
        f->SetClientSite(pelta::makeRef<pelta::fw::ClientSite>(connection).get());
        auto p = create<IPresetExtender>(kProgIdPresetExtender);
        p->Init(nullptr, screen);
        p->SetForm(f.get());
        return std::pair(f, p);
    };
    auto [ivanForm, ivan] = presetsOf("ivan", "{Items}");
    auto [mariaForm, maria] = presetsOf("maria", "{Items}");
    std::string shown = "Склад: Основен";
    ivan->Events().UpdateDescription = [&](std::string& d) { d = shown; };
    maria->Events().UpdateDescription = [](std::string& d) { d = "Тип: Стока"; };

    EXPECT_TRUE(ivan->Save("Основен склад", {1, 2, 3}));
    // Changing shown before the second save gives that preset a description of its own.
    shown = "Дименсии: Червен";
    EXPECT_TRUE(ivan->Save("Червени", {4}));
    EXPECT_TRUE(maria->Save("Стоки", {9}));
    // A name made only of spaces is refused.
    EXPECT_FALSE(ivan->Save("  ", {5})) << "a preset needs a name";
    EXPECT_EQ(ivan->Names(), (std::vector<std::string>{"Основен склад", "Червени"}));
    EXPECT_EQ(maria->Names(), std::vector<std::string>{"Стоки"});
    // Another screen of the same person has none; a new form of the same
    // person and screen finds them.
    EXPECT_TRUE(presetsOf("ivan", "{Partners}").second->Names().empty());
    // again is a new form and extender for the same person and screen, yet it finds ivan's bytes
    // and description, so presets outlive the extender that saved them.
    auto again = presetsOf("ivan", "{Items}").second;
    pelta::Bytes params;
    std::string text;
    ASSERT_TRUE(again->Find("Основен склад", params, text));
    EXPECT_EQ(params, (pelta::Bytes{1, 2, 3}));
    EXPECT_EQ(text, "Склад: Основен");
    EXPECT_FALSE(again->Find("Стоки", params, text)) << "Maria's preset is hers";

    // Saved again under its name: replaced, not added.
    shown = "Склад: Втори";
    // Saving under an existing name replaces its bytes and description; the count stays at two,
    // and again sees the change.
    EXPECT_TRUE(ivan->Save("Основен склад", {7}));
    ASSERT_TRUE(again->Find("Основен склад", params, text));
    EXPECT_EQ(params, pelta::Bytes{7});
    EXPECT_EQ(text, "Склад: Втори");
    EXPECT_EQ(ivan->Names().size(), 2u);

    // Rename fails when the new name is taken or the old one does not exist. Delete fails for a
    // name already deleted, and maria's presets are untouched throughout.
    EXPECT_FALSE(ivan->Rename("Основен склад", "Червени")) << "the name is taken";
    EXPECT_FALSE(ivan->Rename("Няма", "Друг"));
    EXPECT_TRUE(ivan->Rename("Основен склад", "Склад"));
    EXPECT_EQ(ivan->Names(), (std::vector<std::string>{"Склад", "Червени"}));
    EXPECT_TRUE(ivan->Delete("Червени"));
    EXPECT_FALSE(ivan->Delete("Червени"));
    EXPECT_EQ(again->Names(), std::vector<std::string>{"Склад"});
    EXPECT_EQ(maria->Names(), std::vector<std::string>{"Стоки"});
}

TEST_F(Services, SettingsAreKeptPerLayoutKeyAndInTheFile) {
    auto a = makeForm("ctxRatios", "{E604AA9E-3601-4FDE-93D8-86CFC5920C47}");
    auto b = makeForm("frmRatiosDetails", "{687449F9-346A-40D3-B676-908472759566}");
    auto c = makeForm("frmOther");  // no key: its object name
    a->SaveSetting("SplitterAdditional", pelta::Variant(0.25));
    b->SaveSetting("SplitterAdditional", pelta::Variant(0.75));
    c->SaveSetting("LastFolder", pelta::Variant("/tmp"));
    // Setting names match regardless of case. A setting saved under another key is not found, so
    // the default given is returned.
    EXPECT_DOUBLE_EQ(a->GetSetting("splitteradditional", {}).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(b->GetSetting("SplitterAdditional", {}).toDouble(), 0.75);
    EXPECT_EQ(a->GetSetting("LastFolder", pelta::Variant("none")).toString(), "none");
    EXPECT_EQ(makeForm("frmOther")->GetSetting("LastFolder", {}).toString(), "/tmp");

    // Kept in a file: a new session finds them; a damaged file is ignored.
    fs::create_directories(dir);
    auto file = dir / "settings.bin";
    // The shared store writes to the file once setFile is given; the save after it creates the
    // file.
    auto& store = pelta::fw::services()->settings();
    store.setFile(file);
    a->SaveSetting("CurrentTab", pelta::Variant(2));
    ASSERT_TRUE(fs::exists(file));

    // A new store reading the file also finds b's value, saved before setFile, so the whole store
    // was written, not only the last value.
    pelta::fw::SettingsStore next;
    next.setFile(file);
    EXPECT_EQ(next.get("{E604AA9E-3601-4FDE-93D8-86CFC5920C47}", "CurrentTab", {}).toLong(), 2);
    EXPECT_DOUBLE_EQ(
        next.get("{687449F9-346A-40D3-B676-908472759566}", "SplitterAdditional", {}).toDouble(),
        0.75);

    {
        // Overwriting the file with text that is not a bag makes a new store start empty instead
        // of failing. Its next put writes a file that a further store reads back.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "not a bag at all";
    }
    pelta::fw::SettingsStore damaged;
    damaged.setFile(file);
    EXPECT_TRUE(damaged.get("frmOther", "LastFolder", {}).isEmpty());
    damaged.put("frmOther", "LastFolder", pelta::Variant("/srv"));
    pelta::fw::SettingsStore repaired;
    repaired.setFile(file);
    EXPECT_EQ(repaired.get("frmOther", "LastFolder", {}).toString(), "/srv");
}

// A screen owning a form and a splitter, as detail forms own theirs.
class SplitScreen : public virtual pelta::Object {
public:
    pelta::Ref<IFormExtender> form = create<IFormExtender>(kProgIdFormExtender);
    pelta::Ref<ISplitterExtender> splitter = create<ISplitterExtender>(kProgIdSplitterExtender);
    // The form and splitter share this screen as owner, so the splitter's position is kept under
    // the form's layout key; 0.5 is the position used when none is stored.
    explicit SplitScreen(const std::string& key) {
        form->Init(this, "Тест", "PeltaNom15", "frmSplit", 0);
        form->SetLayoutKey(key);
        splitter->Init(this, "SplitterAttrib", 0.5);
    }
};

TEST_F(Services, SplitterPositionIsKeptUnderTheOwnersLayoutKey) {
    auto first = pelta::makeRef<SplitScreen>("{A}");
    EXPECT_DOUBLE_EQ(first->splitter->Position(), 0.5);
    bool refuse = true;
    double splitAt = 0;
    // BeginSplit may cancel a drag: while refuse is true, drag returns false and the position
    // stays 0.5.
    first->splitter->Events().BeginSplit = [&](bool& cancel) { cancel = refuse; };
    first->splitter->Events().Split = [&](double p) { splitAt = p; };
    auto* s = pelta::query<pelta::fw::SplitterExtender>(first->splitter.get());
    EXPECT_FALSE(s->drag(0.3));
    EXPECT_DOUBLE_EQ(first->splitter->Position(), 0.5);
    refuse = false;
    // An accepted drag raises Split with the new position.
    EXPECT_TRUE(s->drag(0.3));
    EXPECT_DOUBLE_EQ(splitAt, 0.3);

    // A new screen with key {A} reads 0.3 back, while key {B} keeps the default 0.5.
    EXPECT_DOUBLE_EQ(pelta::makeRef<SplitScreen>("{A}")->splitter->Position(), 0.3);
    EXPECT_DOUBLE_EQ(pelta::makeRef<SplitScreen>("{B}")->splitter->Position(), 0.5);
}

TEST_F(Services, BagsCrossAsBytes) {
    auto form = makeForm("frmBag");
    auto request = form->CreatePropertyBag();
    request->writeProperty("ID", pelta::Variant(kRateBnb1));
    request->writeProperty("List", pelta::Variant(pelta::ObjectRef(ratesList())));
    // contents() gives the bag as bytes, the recordset included.
    auto bytes = request->contents();

    auto context = pelta::makeRef<TransportContext>();
    // Opening the bytes takes the two constants and a transport context; the ID and the three-row
    // list come back, and an absent name reads empty.
    auto opened = form->CreatePropertyBag(bytes, kBagConst1, kBagConst2, context);
    EXPECT_EQ(opened->readProperty("ID").toString(), kRateBnb1);
    auto list = recordsetOf(opened->readProperty("List"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->recordCount(), 3);
    EXPECT_TRUE(opened->readProperty("Missing").isEmpty());
    // Empty bytes open as an empty bag even with no context.
    EXPECT_EQ(form->CreatePropertyBag({}, kBagConst1, kBagConst2, nullptr)->count(), 0u);

    // Other constants throw; bytes that are not a bag throw with InvalidData.
    EXPECT_THROW(form->CreatePropertyBag(bytes, 1, -2, context), pelta::Error);
    try {
        form->CreatePropertyBag(pelta::Bytes{1, 2, 3, 4, 5}, kBagConst1, kBagConst2, context);
        FAIL() << "garbage opened as a bag";
    } catch (const pelta::Error& e) {
        EXPECT_EQ(e.number(), pelta::errc::InvalidData);
    }
}

TEST_F(Services, MenuModel) {
    auto form = makeForm("ctxMenu");
    // The shortcut is taken from the caption's text after the tab. Setting a tooltip on an
    // undeclared id throws.
    form->AddCommand(9001, "Печат на етикети\tCtrl+L", "tools");
    ASSERT_NE(form->command(9001), nullptr);
    EXPECT_EQ(form->command(9001)->shortcut, "Ctrl+L");
    form->EnableCommand(kCmdRefresh, false);
    form->ShowCommand(kCmdNew, false);
    EXPECT_THROW(form->SetCommandTooltip(4711, "x"), pelta::Error);

    std::vector<int32_t> executed;
    // BeforeExecute records and handles each command; AfterExecute still runs after a handled one.
    form->Events().BeforeExecute = [&](int32_t id, bool& handled) {
        executed.push_back(id);
        handled = true;
    };
    std::vector<int32_t> after;
    form->Events().AfterExecute = [&](int32_t id) { after.push_back(id); };
    // Shortcuts of disabled or hidden commands do nothing and return false; shortcut text matches
    // regardless of case.
    EXPECT_FALSE(form->executeShortcut("F5"));      // disabled
    EXPECT_FALSE(form->executeShortcut("Ctrl+N"));  // hidden
    EXPECT_TRUE(form->executeShortcut("ctrl+l"));
    EXPECT_EQ(executed, std::vector<int32_t>{9001});
    EXPECT_EQ(after, std::vector<int32_t>{9001});

    // Unhandled 207 is the framework's refresh.
    form->Events().BeforeExecute = nullptr;
    int fetched = 0;
    // With no BeforeExecute handler, the refresh command runs the form's own fetch, and the steps
    // passed to Fetch add up to 1.
    form->Events().Fetch = [&](int32_t step, bool&) { fetched += step; };
    form->Execute(kCmdRefresh);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(after.back(), kCmdRefresh);
}

TEST_F(Services, DeclaredControlsHoldValues) {
    auto form = makeForm("frmControls");
    form->DeclareControls({control("txtName", ControlKind::Text, "Име", "Name"),
                           control("chkIsActive", ControlKind::CheckBox, "Активен", "IsActive"),
                           control("cboBank", ControlKind::Combo, "Банка", "Pr_ID")});
    // Control names must be unique regardless of case, both against those already declared and
    // within one call.
    EXPECT_THROW(form->DeclareControls({control("TXTNAME", ControlKind::Text)}), pelta::Error);
    EXPECT_THROW(
        form->DeclareControls({control("a", ControlKind::Text), control("A", ControlKind::Text)}),
        pelta::Error);
    EXPECT_EQ(form->controls().size(), 3u);
    // Before any value is set, a checkbox reads false and a text control reads empty. Names match
    // regardless of case, and a misspelt name throws.
    EXPECT_FALSE(form->ControlValue("chkIsActive").toBool());
    EXPECT_TRUE(form->ControlValue("txtName").isEmpty());
    form->SetControlValue("TxtName", pelta::Variant("Иван"));
    EXPECT_EQ(form->ControlValue("txtName").toString(), "Иван");
    EXPECT_THROW(form->ControlValue("txtNmae"), pelta::Error);
    EXPECT_THROW(form->SetFocus("nothing"), pelta::Error);

    auto banks = ratesList();
    // Each shown field must exist in the list's recordset: Bank does not, PrName does.
    EXPECT_THROW(form->SetControlList("cboBank", banks, "ID", {"Bank"}), pelta::Error);
    form->SetControlList("cboBank", banks, "ID", {"PrName"});
    ASSERT_NE(form->controlList("cbobank"), nullptr);
    EXPECT_EQ(form->controlList("cboBank")->shownFields, std::vector<std::string>{"PrName"});

    // A field extender sees the control's value and hears the user's changes.
    auto field = create<IFieldExtender>(kProgIdFieldExtender);
    // Init throws for a control the form has not declared.
    EXPECT_THROW(field->Init(form.get(), "cboNothing"), pelta::Error);
    field->Init(form.get(), "cboBank");
    int changes = 0;
    field->Events().Change = [&] { ++changes; };
    field->SetValue(pelta::Variant(kBankBnb));  // by the screen: no event
    EXPECT_EQ(form->ControlValue("cboBank").toString(), kBankBnb);
    form->userSetValue("cboBank", pelta::Variant("{X}"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(field->Value().toString(), "{X}");
    field.reset();  // a dropped field extender hears nothing more
    form->userSetValue("cboBank", pelta::Variant("{Y}"));
    EXPECT_EQ(changes, 1);

    // BeforeControlSetFocus can cancel a focus made by the person. Once focus is accepted, focus()
    // gives the name as declared, not as typed.
    bool refuse = true;
    form->Events().BeforeControlSetFocus = [&](const std::string&, bool& cancel) {
        cancel = refuse;
    };
    EXPECT_FALSE(form->userFocus("txtName"));
    refuse = false;
    EXPECT_TRUE(form->userFocus("TXTNAME"));
    EXPECT_EQ(form->focus(), "txtName");
}

TEST_F(Services, PromptsReachTheThreadsAgent) {
    auto form = makeForm("frmAsk");
    // No agent at all: the prompt cannot be answered.
    EXPECT_THROW(form->MsgBox("Здравей", vbOKOnly), pelta::Error);

    // setUserAgent installs the agent used by threads without a scope of their own. The caption of
    // MsgBox is the form's caption from Init.
    auto shared = pelta::makeRef<ScriptedUserAgent>();
    pelta::fw::services()->setUserAgent(shared);
    EXPECT_EQ(form->MsgBox("Здравей", vbInformation, {}, "подробности"), vbOK);
    EXPECT_EQ(shared->last().caption, "Тест");
    EXPECT_EQ(shared->last().details, "подробности");

    auto own = pelta::makeRef<ScriptedUserAgent>();
    {
        pelta::fw::UserAgentScope scope(own);
        // Answers are used in order: Yes for AskYesNo, then 12 for the input box whose text
        // contains the fragment, then a cancel. The cancelled box returns false and leaves the
        // value as it was.
        own->answer(vbYes).answerInput(pelta::Variant("12"), "Брой").cancelInput();
        EXPECT_EQ(form->AskYesNo("Продължаване?", "Въпрос"), vbYes);
        pelta::Variant value = pelta::Variant("1");
        EXPECT_TRUE(form->InputBox("Брой етикети", "Печат", value));
        EXPECT_EQ(value.toString(), "12");
        EXPECT_FALSE(form->InputBox("Брой етикети", "Печат", value));
        EXPECT_EQ(value.toString(), "12");
        // ShowMessage is the fourth prompt recorded, with its title and hint.
        form->ShowMessage({}, "Готово", "Заглавие", "съвет");

        // Another thread still goes to the shared agent.
        std::thread([&] { form->MsgBox("от друга нишка", vbOKOnly); }).join();
    }
    // The scoped agent holds exactly four prompts. The input box's entry keeps the value it was
    // opened with, 1, not the answer.
    auto prompts = own->prompts();
    ASSERT_EQ(prompts.size(), 4u);
    EXPECT_EQ(prompts[0].style, vbYesNo | vbQuestion);
    EXPECT_EQ(prompts[0].caption, "Въпрос");
    EXPECT_EQ(prompts[1].kind, pelta::fw::PromptKind::InputBox);
    EXPECT_EQ(prompts[1].title, "Печат");
    EXPECT_EQ(prompts[1].value.toString(), "1");
    EXPECT_EQ(prompts[3].title, "Заглавие");
    EXPECT_EQ(prompts[3].hint, "съвет");
    EXPECT_EQ(shared->texts().back(), "от друга нишка");

    // An input answer is not a button.
    own->answerInput(pelta::Variant("x"));
    // A new scope is needed because the earlier one ended with its block; the queued input answer
    // cannot answer a button question, so it throws.
    pelta::fw::UserAgentScope scope(own);
    EXPECT_THROW(form->AskYesNo("Продължаване?"), pelta::fw::UnscriptedPrompt);
}

TEST_F(Services, SmallerExtendersRaiseTheirEvents) {
    auto tab = create<ITabExtender>(kProgIdTabExtender);
    tab->Init(nullptr, {"Основни", "Допълнителни", "Атрибути"});
    auto* t = pelta::query<pelta::fw::TabExtender>(tab.get());
    std::vector<int32_t> clicked;
    // BeforeClick cancels tab 2, so only tab 1 raises Click and becomes current. SetCurrentTab(3)
    // throws with three tabs.
    tab->Events().BeforeClick = [](int32_t tab, bool& cancel) { cancel = tab == 2; };
    tab->Events().Click = [&](int32_t tab) { clicked.push_back(tab); };
    EXPECT_TRUE(t->click(1));
    EXPECT_FALSE(t->click(2));
    EXPECT_EQ(tab->CurrentTab(), 1);
    EXPECT_EQ(clicked, std::vector<int32_t>{1});
    EXPECT_THROW(tab->SetCurrentTab(3), pelta::Error);

    auto tree = create<ITreeExtender>(kProgIdTreeExtender);
    tree->Init(nullptr, "tvGroups", 0);
    // A node needs an existing parent and a key not yet used. Selecting an unknown key returns
    // false and leaves both the selection and the last NodeActivate at a.
    tree->AddNode({}, "root", "Всички");
    tree->AddNode("root", "a", "А");
    EXPECT_THROW(tree->AddNode("nowhere", "b", "Б"), pelta::Error);
    EXPECT_THROW(tree->AddNode({}, "a", "А"), pelta::Error);
    std::string activated;
    tree->Events().NodeActivate = [&](const std::string& key) { activated = key; };
    EXPECT_TRUE(tree->SelectNode("a"));
    EXPECT_FALSE(tree->SelectNode("b"));
    EXPECT_EQ(activated, "a");
    EXPECT_EQ(tree->SelectedKey(), "a");

    auto footer = create<IFooterExtender>(kProgIdFooterExtender);
    footer->Init(nullptr, {"Избор", "Отказ"});
    int32_t pressed = -1;
    footer->Events().Click = [&](int32_t b) { pressed = b; };
    // Clicking button 1 passes its index to Click.
    pelta::query<pelta::fw::FooterExtender>(footer.get())->click(1);
    EXPECT_EQ(pressed, 1);

    auto preset = create<IPresetExtender>(kProgIdPresetExtender);
    preset->Init(nullptr, "{P}");
    preset->Events().UpdateDescription = [](std::string& d) { d = "Активни"; };
    EXPECT_EQ(pelta::query<pelta::fw::PresetExtender>(preset.get())->updateDescription(),
              "Активни");

    auto report = create<IReportExtender>(kProgIdReportExtender);
    report->Init(nullptr, "Ценова листа", "PeltaNom15", "cRepPriceList");
    std::vector<std::string> order;
    report->Events().Filter = [&](bool&) { order.push_back("Filter"); };
    report->Events().Fetch = [&](int32_t, bool&) { order.push_back("Fetch"); };
    report->Events().ReportStart = [&] { order.push_back("ReportStart"); };
    report->Events().FillControls = [&] { order.push_back("FillControls"); };
    // run raises Filter, Fetch, ReportStart and FillControls in that order; a Fetch that cancels
    // makes run return false.
    EXPECT_TRUE(pelta::query<pelta::fw::ReportExtender>(report.get())->run());
    EXPECT_EQ(order, (std::vector<std::string>{"Filter", "Fetch", "ReportStart", "FillControls"}));
    report->Events().Fetch = [](int32_t, bool& cancel) { cancel = true; };
    EXPECT_FALSE(pelta::query<pelta::fw::ReportExtender>(report.get())->run());
}

}  // namespace

namespace {

// Tells which documents were shown, as the web shell's agent does.
class ShowingAgent final : public pelta::fw::UserAgent {
public:
    // Answers every message box with OK and every input box with no value; only documentShown
    // keeps anything.
    int32_t messageBox(const pelta::fw::Prompt&) override { return vbOK; }
    void anchoredMessage(const pelta::fw::Prompt&) override {}
    std::optional<pelta::Variant> inputBox(const pelta::fw::Prompt&) override {
        return std::nullopt;
    }
    void documentShown(FormExtender& form) override { shown.push_back(&form); }
    // Forms in the order they were shown; the agent does not own them.
    std::vector<FormExtender*> shown;
};

TEST_F(Services, AShownDocumentIsToldToTheAgentUnlessItsFetchIsCancelled) {
    auto form = makeForm("frmDetails");
    auto agent = pelta::makeRef<ShowingAgent>();
    pelta::fw::UserAgentScope scope(agent);
    bool cancel = false;
    // The Fetch handler's Cancel decides the outcome: a shown document is told to the agent once,
    // and a cancelled fetch makes ShowDocument return false with nothing told.
    form->Events().Fetch = [&](int32_t, bool& Cancel) { Cancel = cancel; };
    EXPECT_TRUE(form->ShowDocument("{1}"));
    ASSERT_EQ(agent->shown.size(), 1u);
    EXPECT_EQ(agent->shown[0], form.get());
    cancel = true;
    EXPECT_FALSE(form->ShowDocument("{2}"));
    EXPECT_EQ(agent->shown.size(), 1u);
}

TEST_F(Services, GridsAreFoundByOwnerOnTheThreadThatMadeThem) {
    auto owner = pelta::makeRef<pelta::fw::ClientSite>(nullptr);
    auto other = pelta::makeRef<pelta::fw::ClientSite>(nullptr);
    // Creates a concrete grid from its identifier and initialises it with an owner and a name.
    auto make = [](pelta::Object* o, const std::string& name) {
        auto g = pelta::queryRef<pelta::fw::GridExtender>(pelta::createObject(kProgIdGridExtender));
        g->Init(o, name, 0, {});
        return g;
    };
    auto first = make(owner.get(), "geRows");
    auto second = make(owner.get(), "geAttribs");
    auto foreign = make(other.get(), "geCtl");
    // gridsOfOwner lists this owner's grids in creation order and leaves out the grid of the other
    // owner.
    auto grids = pelta::fw::services()->gridsOfOwner(owner.get());
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0], first.get());
    EXPECT_EQ(grids[1], second.get());
    // Another thread's host sees none of them.
    size_t seen = 99;
    // A thread other than the one that made the grids sees none of them.
    std::thread([&] { seen = pelta::fw::services()->gridsOfOwner(owner.get()).size(); }).join();
    EXPECT_EQ(seen, 0u);
    // Releasing the test's reference removes that grid from its owner's list.
    second.reset();
    EXPECT_EQ(pelta::fw::services()->gridsOfOwner(owner.get()).size(), 1u) << "gone when released";
}

TEST_F(Services, AComboColumnKeepsTheRowsItOffers) {
    auto g = pelta::queryRef<pelta::fw::GridExtender>(pelta::createObject(kProgIdGridExtender));
    g->Init(nullptr, "geRows", 0, {});
    PeltaNom15::ColumnDecl c;
    c.Key = c.Field = "Currency_ID";
    // A Combo column gets a list. Column keys match regardless of case; an unknown column or an
    // unknown shown field throws.
    c.Editor = PeltaNom15::EditorKind::Combo;
    g->DeclareColumns({c});
    auto rows = pelta::makeRef<pelta::Recordset>();
    rows->appendField("ID", pelta::FieldType::Text);
    rows->appendField("Code", pelta::FieldType::Text);
    rows->open();
    EXPECT_THROW(g->SetColumnList("Nope", rows, "ID", {"Code"}), pelta::Error);
    EXPECT_THROW(g->SetColumnList("currency_id", rows, "ID", {"Name"}), pelta::Error);
    g->SetColumnList("currency_id", rows, "ID", {"Code"});
    ASSERT_NE(g->columnList("Currency_ID"), nullptr);
    EXPECT_EQ(g->columnList("Currency_ID")->shownFields, std::vector<std::string>{"Code"});
    // A null recordset removes the column's list.
    g->SetColumnList("Currency_ID", nullptr, {}, {});
    EXPECT_EQ(g->columnList("Currency_ID"), nullptr);
}

}  // namespace
