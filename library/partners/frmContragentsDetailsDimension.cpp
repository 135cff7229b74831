// The default partner dimension of the partner editor (application parameter
// DefCgDimension_ID): one value in a combo for a list dimension, several
// ticked in a grid for a multiple one, picked in the selector of the
// dimension's values too, and kept in "CgDimensions" in the order chosen.
#include <set>

#include "library/contracts/Public.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdDimValues.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmContragentsDetails.h"
#include "platform/automation/guid.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmContragentsDetails";

// The values of `Dimension` the partner has, in the order they were linked.
std::vector<std::string> StoredValues(const RecordsetRef& Links, const std::string& Dimension) {
    std::vector<std::string> out;
    if (!Links || Links->recordCount() == 0) return out;
    auto l = Links->clone();
    for (l->moveFirst(); !l->eof(); l->moveNext())
        if (l->status() != pelta::RowStatus::Deleted &&
            C2Str(l->value("Dimension_ID")) == Dimension)
            out.push_back(C2Str(l->value("DimValue_ID")));
    return out;
}

}  // namespace

RecordsetRef frmContragentsDetails::pvDefaultDimension() {
    const std::string id = C2Str(pvParameter("DefCgDimension_ID"));
    auto dims = Reference("Dimensions");
    if (id.empty() || !dims || dims->recordCount() == 0) return {};
    auto d = dims->clone();
    if (!d->find(FilterEquals("ID", id))) return {};
    return d;
}

void frmContragentsDetails::pvBindDimension() {
    auto dim = pvDefaultDimension();
    m_rsDimChoice.reset();
    m_vDimOrder.clear();
    const bool multiple = dim && C2Lng(dim->value("ValueType")) == 7;
    // The control of the dimension's kind is shown, the other is not.
    m_oForm->ShowControl("cboCgDimension", dim && !multiple);
    m_oForm->ShowControl("geCgDimension", multiple);
    m_oForm->EnableCommand(kCmdPickDimension, dim != nullptr);
    if (!dim) return;
    const std::string id = C2Str(dim->value("ID"));
    m_vDimOrder = StoredValues(Rows("CgDimensions"), id);
    const std::set<std::string> stored(m_vDimOrder.begin(), m_vDimOrder.end());
    auto values = Reference("DimValues");
    if (multiple) {
        m_rsDimChoice = pelta::makeRef<pelta::Recordset>();
        m_rsDimChoice->appendField("ID", pelta::FieldType::Guid);
        m_rsDimChoice->appendField("Name", pelta::FieldType::Text);
        m_rsDimChoice->appendField("Checked", pelta::FieldType::Boolean);
        m_rsDimChoice->open();
        if (values && values->recordCount() > 0) {
            auto v = values->clone();
            for (v->moveFirst(); !v->eof(); v->moveNext()) {
                if (C2Str(v->value("Dimension_ID")) != id) continue;
                m_rsDimChoice->addNew();
                m_rsDimChoice->setValue("ID", v->value("ID"));
                m_rsDimChoice->setValue("Name", v->value("Name"));
                m_rsDimChoice->setValue("Checked",
                                        pelta::Variant(stored.count(C2Str(v->value("ID"))) > 0));
                m_rsDimChoice->update();
            }
        }
        m_rsDimChoice->updateBatch();
        m_oGrids["geCgDimension"]->Bind(m_rsDimChoice);
        return;
    }
    if (values) {
        auto own = values->clone();
        own->setFilter(FilterEquals("Dimension_ID", id));
        m_oForm->SetControlList("cboCgDimension", own, "ID", {"Name"});
    }
    m_oForm->SetControlValue("cboCgDimension", m_vDimOrder.empty()
                                                   ? pelta::Variant()
                                                   : pelta::Variant(m_vDimOrder.front()));
}

// A value ticked in the grid comes after those chosen before it; one
// unticked leaves the order.
void frmContragentsDetails::pvDimensionTicked() {
    auto& grid = *m_oGrids["geCgDimension"];
    if (!grid.HasCurrentRow()) return;
    const std::string key = C2Str(grid.CurrentValue("ID"));
    std::erase(m_vDimOrder, key);
    if (C2Bool(grid.CurrentValue("Checked"))) m_vDimOrder.push_back(key);
}

// The values the form shows chosen: the combo's, or those ticked in the
// order they were chosen (a tick the order does not know comes last).
std::vector<std::string> frmContragentsDetails::pvChosenValues(int32_t ValueType) {
    std::vector<std::string> out;
    if (ValueType != 7) {
        const std::string value = C2Str(m_oForm->ControlValue("cboCgDimension"));
        if (!value.empty()) out.push_back(value);
        return out;
    }
    if (!m_rsDimChoice || m_rsDimChoice->recordCount() == 0) return out;
    std::vector<std::string> ticked;
    auto c = m_rsDimChoice->clone();
    for (c->moveFirst(); !c->eof(); c->moveNext())
        if (C2Bool(c->value("Checked"))) ticked.push_back(C2Str(c->value("ID")));
    for (const std::string& key : m_vDimOrder)
        if (std::erase(ticked, key) > 0) out.push_back(key);
    out.insert(out.end(), ticked.begin(), ticked.end());
    return out;
}

bool frmContragentsDetails::pvDimensionModified() {
    auto dim = pvDefaultDimension();
    if (!dim) return false;
    return pvChosenValues(C2Lng(dim->value("ValueType"))) !=
           StoredValues(Rows("CgDimensions"), C2Str(dim->value("ID")));
}

bool frmContragentsDetails::pvCheckDimension() {
    auto dim = pvDefaultDimension();
    if (!dim || !C2Bool(dim->value("IsRequired"))) return true;
    const int32_t type = C2Lng(dim->value("ValueType"));
    if (!pvChosenValues(type).empty()) return true;
    m_oForm->ShowMessage(type == 7 ? "geCgDimension" : "cboCgDimension", "Невалидна дименсия");
    return false;
}

// The links follow the values chosen, in their order: a link whose value
// comes next in that order stays, any other goes, and the values not linked
// yet are added after them.
void frmContragentsDetails::pvUploadDimension() {
    auto dim = pvDefaultDimension();
    auto links = Rows("CgDimensions");
    if (!dim || !links) return;
    const std::string id = C2Str(dim->value("ID"));
    const std::vector<std::string> chosen = pvChosenValues(C2Lng(dim->value("ValueType")));
    size_t kept = 0;
    auto l = links->clone();
    if (l->recordCount() > 0) {
        for (l->moveFirst(); !l->eof(); l->moveNext()) {
            if (l->status() == pelta::RowStatus::Deleted || C2Str(l->value("Dimension_ID")) != id)
                continue;
            if (kept < chosen.size() && C2Str(l->value("DimValue_ID")) == chosen[kept])
                ++kept;
            else
                l->deleteRecord();
        }
    }
    for (; kept < chosen.size(); ++kept) {
        l->addNew();
        l->setValue("ID", pelta::Variant(pelta::newGuidString()));
        l->setValue("Cg_ID", m_rsHead->value("ID"));
        l->setValue("Dimension_ID", pelta::Variant(id));
        l->setValue("DimValue_ID", pelta::Variant(chosen[kept]));
        if (l->fieldIndex("DimValueName") >= 0) {
            auto values = Reference("DimValues");
            auto v = values ? values->clone() : RecordsetRef();
            if (v && v->recordCount() > 0 && v->find(FilterEquals("ID", chosen[kept])))
                l->setValue("DimValueName", v->value("Name"));
        }
        l->update();
    }
}

// The values picked in the selector of the dimension's values, where a
// value can be added or changed too: it opens on the values the form holds
// and gives one value, or several in the order ticked. A value made there
// joins the form's choices.
void frmContragentsDetails::pvPickDimension() {
    try {
        auto dim = pvDefaultDimension();
        if (!dim) return;
        const std::string dimension = C2Str(dim->value("ID"));
        const int32_t type = C2Lng(dim->value("ValueType")) == 7 ? 7 : 1;
        if (!MakeSelector(m_oSite.get(), m_oDimSelector,
                          [] { return CreateRegisteredClass("frmDimValuesSelector"); }))
            return;
        auto* init = pelta::query<IZonSelectorInit>(m_oDimSelector.get());
        std::string held;
        for (const std::string& key : pvChosenValues(type))
            held += (held.empty() ? "" : kDimValuesJoin) + key;
        const std::string param =
            dimension + "|" + std::to_string(type) + "|" + held + "|" + C2Str(dim->value("Name"));
        if (!init || !init->Init(this, param)) return;
        pelta::Variant id, name, confirmed, item;
        if (!ShowSelector(m_oDimSelector.get(), {}, confirmed)) return;
        // Confirmed with every value unticked: the partner has none.
        auto* selector = pelta::query<IZonSelector>(m_oDimSelector.get());
        const bool given = selector && selector->GetNextItem(id, name, item);
        if (!given && (type != 7 || !m_rsDimChoice)) return;
        const std::vector<std::string> keys = SplitDimValues(C2Str(id));
        const std::vector<std::string> names = SplitDimValues(C2Str(name));
        // A name holding the separator itself leaves the names unknown.
        auto nameOf = [&](size_t i) {
            return names.size() == keys.size() ? names[i] : std::string();
        };
        auto values = Reference("DimValues");
        bool added = false;
        for (size_t i = 0; values && i < keys.size(); ++i) {
            auto v = values->clone();
            if (v->recordCount() > 0 && v->find(FilterEquals("ID", keys[i]))) continue;
            values->addNew();
            values->setValue("ID", pelta::Variant(keys[i]));
            values->setValue("Name", pelta::Variant(nameOf(i)));
            values->setValue("Dimension_ID", pelta::Variant(dimension));
            values->update();
            added = true;
        }
        if (type != 7) {
            if (added) {
                auto own = values->clone();
                own->setFilter(FilterEquals("Dimension_ID", dimension));
                m_oForm->SetControlList("cboCgDimension", own, "ID", {"Name"});
            }
            if (!keys.empty())
                m_oForm->SetControlValue("cboCgDimension", pelta::Variant(keys.front()));
            return;
        }
        // The grid shows the values ticked; the order is the one ticked.
        if (!m_rsDimChoice) return;
        const std::set<std::string> chosen(keys.begin(), keys.end());
        std::set<std::string> shown;
        auto c = m_rsDimChoice->clone();
        if (c->recordCount() > 0) {
            for (c->moveFirst(); !c->eof(); c->moveNext()) {
                const std::string key = C2Str(c->value("ID"));
                shown.insert(key);
                c->setValue("Checked", pelta::Variant(chosen.count(key) > 0));
                c->update();
            }
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            if (shown.count(keys[i])) continue;
            c->addNew();
            c->setValue("ID", pelta::Variant(keys[i]));
            c->setValue("Name", pelta::Variant(nameOf(i)));
            c->setValue("Checked", pelta::Variant(true));
            c->update();
        }
        c->updateBatch();
        m_vDimOrder = keys;
        m_oGrids["geCgDimension"]->Refresh();
    } catch (...) {
        ShowError("pvPickDimension", kObjectName, m_oDef.Caption);
    }
}

}  // namespace PeltaNom15
