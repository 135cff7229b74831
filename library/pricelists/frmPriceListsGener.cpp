#include "library/pricelists/frmPriceListsGener.h"

#include <vector>

#include "library/contracts/Constants.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kCaption = "Генерация";
constexpr const char* kOperationNames[] = {"Ценообразуване", "Добавяне нови продукти",
                                           "Премахване липсващи"};

const ClassCreator s_oRegistered = RegisterFormClass(
    "frmPriceListsGener", [] { return pelta::ObjectRef(pelta::makeRef<frmPriceListsGener>()); });

}  // namespace

void frmPriceListsGener::Init(IFormExtender* Owner, const RecordsetRef& Children) {
    Load();
    m_oOwner = Owner;
    m_rsList = pelta::makeRef<pelta::Recordset>();
    m_rsList->appendField(pelta::FieldDef{"ID", pelta::FieldType::Guid});
    m_rsList->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 100});
    m_rsList->appendField(pelta::FieldDef{"Chosen", pelta::FieldType::Boolean});
    m_rsList->open();
    if (Children && Children->recordCount() > 0) {
        auto c = Children->clone();
        for (c->moveFirst(); !c->eof(); c->moveNext()) {
            m_rsList->addNew();
            m_rsList->setValue("ID", c->value("ID"));
            m_rsList->setValue("Name", c->value("Name"));
            m_rsList->setValue("Chosen", pelta::Variant(true));
            m_rsList->update();
        }
    }
    m_rsList->updateBatch();
    m_lOperations = kOperUpdate | kOperInsert;
}

void frmPriceListsGener::SetChosen(const std::string& TypeID, bool Chosen) {
    if (!m_rsList || m_rsList->recordCount() == 0) return;
    auto row = m_rsList->clone();
    if (!row->find(FilterEquals("ID", TypeID))) return;
    row->setValue("Chosen", pelta::Variant(Chosen));
    row->update();
}

void frmPriceListsGener::SetOperation(int32_t Operation, bool On) {
    if (On)
        m_lOperations |= Operation;
    else
        m_lOperations &= ~Operation;
}

std::string frmPriceListsGener::ChosenTypes() const {
    std::string out;
    if (!m_rsList || m_rsList->recordCount() == 0) return out;
    auto row = m_rsList->clone();
    for (row->moveFirst(); !row->eof(); row->moveNext()) {
        if (!C2Bool(row->value("Chosen"))) continue;
        if (!out.empty()) out += '\x01';
        out += C2Str(row->value("ID"));
    }
    return out;
}

bool frmPriceListsGener::OK() {
    if (ChosenTypes().empty()) {
        if (m_oOwner) m_oOwner->MsgBox("Невалидни ценови листи", vbExclamation, kCaption);
        return false;
    }
    if ((m_lOperations & (kOperUpdate | kOperInsert | kOperDelete)) == 0) {
        if (m_oOwner) m_oOwner->MsgBox("Невалидна операция", vbExclamation, kCaption);
        return false;
    }
    return true;
}

bool frmPriceListsGener::Choose(IFormExtender* Owner, const RecordsetRef& Children,
                                std::string& Types, int32_t& Operations) {
    Init(Owner, Children);
    if (!Owner) return false;
    // The price lists: all of them, or one.
    std::vector<std::string> lists{"Всички подчинени ценови листи"};
    std::vector<std::string> ids;
    if (m_rsList->recordCount() > 0) {
        auto row = m_rsList->clone();
        for (row->moveFirst(); !row->eof(); row->moveNext()) {
            lists.push_back(C2Str(row->value("Name")));
            ids.push_back(C2Str(row->value("ID")));
        }
    }
    if (ids.empty()) {
        SetChosen({}, false);
        return OK();  // tells that there is nothing to generate
    }
    int32_t choice = 1;
    if (!Owner->InputList(kCaption, "Ценови листи", lists, choice)) return false;
    if (choice >= 2 && static_cast<size_t>(choice - 1) <= ids.size())
        for (size_t i = 0; i < ids.size(); ++i)
            SetChosen(ids[i], static_cast<int32_t>(i) == choice - 2);
    // The operations: each sum of them is one choice, numbered by its code.
    std::vector<std::string> sums;
    for (int32_t code = 1; code <= 7; ++code) {
        std::string text;
        for (int32_t bit = 0; bit < 3; ++bit)
            if (code & (1 << bit))
                text += (text.empty() ? "" : " + ") + std::string(kOperationNames[bit]);
        sums.push_back(text);
    }
    int32_t operations = m_lOperations;
    if (!Owner->InputList(kCaption, "Операции", sums, operations)) return false;
    m_lOperations = operations;
    if (!OK()) return false;
    Types = ChosenTypes();
    Operations = m_lOperations;
    return true;
}

void frmPriceListsGener::Terminate() {
    m_oOwner.reset();
    m_rsList.reset();
    Unload();
}

}  // namespace PeltaNom15
