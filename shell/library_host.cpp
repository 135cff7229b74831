/*
 * Loads the library for the shell: the constructor registers the file through its
 * DllRegisterServer entry, then walks the class registry for this library's "ctx" identifiers that
 * point at this same file, probes each by creating it, sorts them, and appends the fixed forms of
 * kForms. navigation() hands out a copy that marks every entry unavailable while no adapter
 * factory is set. Each startSession builds a Session that shares the host's list vector by
 * reference, creates its own entry object and adapter, and routes openList either to a form made
 * through the entry object or to a list created by identifier.
 */
#include "shell/library_host.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "library/contracts/IZonTerminate.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/variant.h"
#include "shell/log.h"

namespace pelta::shell {

namespace {

// A string shorter than the prefix is false at once; otherwise only its first prefix.size()
// characters are compared, ASCII case ignored.
bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() &&
           equalsNoCaseAscii(std::string_view(s).substr(0, prefix.size()), prefix);
}

// Terminates an object through IZonTerminate, else late-bound by name.
void terminateObject(pelta::Object* o) {
    // A null object has nothing to end.
    if (!o) return;
    // The typed interface is preferred; the late-bound calls below run only for objects that do
    // not expose it.
    if (auto* t = pelta::query<PeltaNom15::IZonTerminate>(o)) {
        bool cancel = false;
        t->QueryTerminate(cancel);  // the person has gone: the answer cannot keep it
        t->Terminate();
        return;
    }
    // The cancel flag goes as a one-element span, and its value is not looked at afterwards.
    pelta::Variant cancel(false);
    pelta::callByName(o, "QueryTerminate", std::span(&cancel, 1));
    pelta::callByName(o, "Terminate");
}

// Captions of the lists before they are created (a created list's caption
// comes from its form extender): a list the library cannot make yet is
// offered under its caption, never under its class name.
std::string knownCaption(const std::string& objectName) {
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"ctxItems", "Продукти и материали"},
        {"ctxFlat", "Референтни номенклатури"},
        {"ctxDocTypes", "Типове документи"},
        {"ctxAccAccounts", "Сметкоплан"},
        {"ctxContragents", "Контрагенти"},
        {"ctxRatios", "Валутни курсове"},
        {"ctxPriceLists", "Ценови листи"},
        {"ctxDimensions", "Потребителски дименсии"},
        {"ctxDiscounts", "Търговски отстъпки"},
        {"ctxLocks", "Работни периоди"},
        {"ctxItemsReserved", "Запазени количества"},
        {"ctxCostCenters", "Центрове на себестойност"},
        {"ctxBonuses", "Програми за лоялност"},
        {"ctxRoutes", "Маршрути"},
        {"ctxFinStruct", "Финансова структура"},
        {"ctxMedia", "Медия каталог"},
        {"ctxMachines", "Машини"},
    };
    // A linear search; a name not in the table comes back as itself, so "ctxFoo" is shown as
    // "ctxFoo".
    for (const auto& [name, caption] : kCaptions)
        if (objectName == name) return caption;
    return objectName;
}

// Forms offered beside the lists: made by name through the entry object and
// started with a parameter. The navigation names one as its class and the
// parameter after a colon.
struct FormEntry {
    const char* form;
    const char* param;
    const char* caption;
};
// One form may appear with different parameters, so the navigation id carries ":param" to keep
// them apart, e.g. "PeltaNom15.frmCategoriesMasterList:2".
constexpr FormEntry kForms[] = {
    {"frmCategoriesMasterList", "1", "Категории на продукти"},
    {"frmCategoriesMasterList", "2", "Категории на контрагенти"},
    {"cRepPriceListPrint", "1", "Печат на ценови листи"},
    {"cRepLabelsPrint", "1", "Печат на етикети"},
    {"arItemsMinMaxQuantity", "1", "Достигнати мин/макс количества по складове"},
    {"arBomsCost", "1", "Себестойност през рецепти"},
    {"arRepItemsReserved", "1", "Справка върху запазените количества"},
};

class Session final : public LibrarySession {
public:
    Session(const std::string& libraryName, const ListAdapterFactory& factory,
            const std::vector<NavigationEntry>& lists, ScreenHost& host)
        : lists_(lists), libraryName_(libraryName) {
        // One entry object per session; a pelta::Error from its creation leaves the session
        // unmade.
        dispatcher_ = pelta::createObject(libraryName + ".cFormDispatcher");
        // Without a factory adapter_ stays null: openList then raises and mediaFile answers
        // nullopt.
        if (factory) adapter_ = factory(host);
    }

    std::shared_ptr<Screen> openList(const std::string& id) override {
        auto entry = std::find_if(lists_.begin(), lists_.end(),
                                  [&](const NavigationEntry& e) { return e.id == id; });
        if (entry == lists_.end())
            pelta::raise(pelta::errc::ClassNotAvailable, "The library offers no list " + id,
                         "pelta.shell");
        // lists_ holds the host's own availability flags, not navigation()'s adapter-less copy, so
        // the missing adapter is checked separately below.
        if (!entry->available)
            pelta::raise(pelta::errc::ClassNotAvailable,
                         "Списъкът \"" + entry->caption + "\" още не е наличен", "pelta.shell");
        if (!adapter_)
            pelta::raise(pelta::errc::ClassNotAvailable,
                         "Lists cannot be shown: no framework hosts them in this program",
                         "pelta.shell");
        for (const FormEntry& f : kForms) {
            // Rebuilds the id exactly as the constructor stored it; only entries made from kForms
            // carry the ":param" suffix, so a list id never matches here.
            if (id != libraryName_ + "." + f.form + ":" + f.param) continue;
            std::string name = f.form;
            pelta::Variant args[] = {pelta::Variant(name)};
            // GetForm is asked by form name; an empty result raises under the entry's caption.
            pelta::ObjectRef form(pelta::callByName(dispatcher_.get(), "GetForm", args).object());
            if (!form)
                pelta::raise(pelta::errc::ClassNotAvailable,
                             "Формата \"" + entry->caption + "\" не може да бъде отворена",
                             "pelta.shell");
            return adapter_->openForm(form, pelta::Variant(std::string(f.param)));
        }
        // Anything else is a list control, created by its programmatic identifier.
        return adapter_->openList(pelta::createObject(id));
    }

    std::optional<MediaFileInfo> mediaFile(const std::string& id) override {
        return adapter_ ? adapter_->mediaFile(id) : std::nullopt;
    }

    void terminate() override {
        // The member is emptied before the object is ended, so a second terminate() finds null and
        // terminateObject returns at once.
        pelta::ObjectRef d = std::move(dispatcher_);
        terminateObject(d.get());
        adapter_.reset();  // on this thread, where it was made
    }

private:
    // A reference to the host's vector: the LibraryHost must outlive every session it starts.
    const std::vector<NavigationEntry>& lists_;
    std::string libraryName_;
    std::unique_ptr<ListAdapter> adapter_;
    pelta::ObjectRef dispatcher_;
};

}  // namespace

LibraryHost::LibraryHost(std::string libraryFile, std::string libraryName)
    : file_(std::move(libraryFile)), name_(std::move(libraryName)) {
    auto reg = reinterpret_cast<pelta::DllRegisterServerFn>(
        pelta::serverEntryPoint(file_, "DllRegisterServer"));
    // Any result other than kOk raises with that result as the error number.
    if (pelta::HResult hr = reg(); hr != pelta::kOk)
        pelta::raise(hr, "DllRegisterServer of " + file_ + " failed", "pelta.shell");
    // For the default name this is "PeltaNom15.ctx", matched without regard to case.
    std::string prefix = name_ + ".ctx";
    for (const pelta::ClassEntry& e : pelta::ClassRegistry().entries()) {
        std::error_code ec;
        // An error from equivalent (say, a path that no longer exists) makes it false, so the
        // entry is skipped, as are entries of the same name registered from another file.
        if (!startsWithNoCase(e.progId, prefix) || !std::filesystem::equivalent(e.path, file_, ec))
            continue;
        // The part after "name.", e.g. "PeltaNom15.ctxRatios" gives "ctxRatios"; cut by length
        // since the prefix matched case-insensitively.
        std::string object = e.progId.substr(name_.size() + 1);
        // A list the library cannot make yet is offered, disabled.
        bool available = true;
        try {
            // The probe is released as the try block ends; a null object or a pelta::Error marks
            // the list unavailable.
            pelta::ObjectRef probe = pelta::createObject(e.progId);
            available = probe != nullptr;
        } catch (const pelta::Error&) {
            available = false;
        }
        lists_.push_back(NavigationEntry{e.progId, knownCaption(object), available});
    }
    // The lists that open first, each group by identifier.
    std::sort(lists_.begin(), lists_.end(), [](const NavigationEntry& a, const NavigationEntry& b) {
        // Available entries first, then by id: B (unavailable), A, C sort as A, C, B.
        return a.available != b.available ? a.available : a.id < b.id;
    });
    // Appended after the sort, so the forms always follow the lists, in kForms order and marked
    // available.
    for (const FormEntry& f : kForms)
        lists_.push_back(NavigationEntry{name_ + "." + f.form + ":" + f.param, f.caption, true});
    logLine("library " + file_ + ": " + std::to_string(lists_.size()) + " public lists");
}

std::vector<NavigationEntry> LibraryHost::navigation() {
    // A copy, so the flags cleared below never reach lists_, which sessions read.
    std::vector<NavigationEntry> out = lists_;
    if (!factory_)
        for (auto& e : out)
            e.available = false;
    return out;
}

std::unique_ptr<LibrarySession> LibraryHost::startSession(ScreenHost& host) {
    // The factory is called inside the Session constructor, so a factory set later does not reach
    // a session already started.
    return std::make_unique<Session>(name_, factory_, lists_, host);
}

}  // namespace pelta::shell
