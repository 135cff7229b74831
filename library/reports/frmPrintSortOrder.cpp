#include "library/reports/frmPrintSortOrder.h"

#include <map>
#include <vector>

#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"

namespace PeltaNom15 {

namespace {

const ClassCreator s_oRegistered = RegisterFormClass(
    "frmPrintSortOrder", [] { return pelta::ObjectRef(pelta::makeRef<frmPrintSortOrder>()); });

}  // namespace

void frmPrintSortOrder::Init(const RecordsetRef& Rows) {
    Load();
    m_rsRows = Rows;
    m_rsGroups = pelta::makeRef<pelta::Recordset>();
    m_rsGroups->appendField("DimValueName", pelta::FieldType::Text);
    m_rsGroups->appendField("SeqNo", pelta::FieldType::Long);
    m_rsGroups->open();
    if (!Rows) return;
    auto rows = Rows->clone();
    rows->setSort("SeqNo");
    std::map<std::string, bool> seen;
    int32_t no = 0;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        std::string group = C2Str(rows->value("DimValueName"));
        if (seen[group]) continue;
        seen[group] = true;
        m_rsGroups->addNew();
        m_rsGroups->setValue("DimValueName", pelta::Variant(group));
        m_rsGroups->setValue("SeqNo", pelta::Variant(++no));
        m_rsGroups->update();
    }
    m_rsGroups->updateBatch();
}

void frmPrintSortOrder::SetGroupOrder(const std::string& Group, int32_t SeqNo) {
    if (!m_rsGroups) return;
    auto g = m_rsGroups->clone();
    for (g->moveFirst(); !g->eof(); g->moveNext())
        if (C2Str(g->value("DimValueName")) == Group) {
            g->setValue("SeqNo", pelta::Variant(SeqNo));
            g->update();
        }
}

bool frmPrintSortOrder::OK() {
    try {
        if (!m_rsRows || !m_rsGroups) return false;
        const char* field = m_lRowOrder == kByItemCode   ? "ItemCode"
                            : m_lRowOrder == kByItemName ? "ItmName"
                                                         : "RowNo";
        // The rows of each group, by their bookmarks.
        std::map<std::string, std::vector<pelta::Variant>> members;
        auto rows = m_rsRows->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            members[C2Str(rows->value("DimValueName"))].push_back(rows->bookmark());
        auto groups = m_rsGroups->clone();
        groups->setSort("SeqNo");
        int32_t no = 0;
        for (groups->moveFirst(); !groups->eof(); groups->moveNext()) {
            auto& marks = members[C2Str(groups->value("DimValueName"))];
            if (marks.empty()) continue;
            auto group = m_rsRows->clone();
            group->setFilter(std::span<const pelta::Variant>(marks));
            group->setSort(std::string(field) + ", RowNo");
            std::vector<pelta::Variant> ordered;
            for (group->moveFirst(); !group->eof(); group->moveNext())
                ordered.push_back(group->bookmark());
            for (const auto& mark : ordered) {
                rows->setBookmark(mark);
                rows->setValue("SeqNo", pelta::Variant(++no));
                rows->update();
            }
        }
        return true;
    } catch (...) {
        PrintError("OK", "frmPrintSortOrder");
        return false;
    }
}

void frmPrintSortOrder::Terminate() {
    m_rsRows.reset();
    m_rsGroups.reset();
    Unload();
}

}  // namespace PeltaNom15
