// The loyalty programmes' list, searched by name and code.
#pragma once

#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class ctxBonuses final : public cListFrame {
public:
    ctxBonuses();
    void Terminate() override;

private:
    void pvInitList() override;

    pelta::Ref<IQuickFilterExtender> m_oQuickFilterExt;
};

}  // namespace PeltaNom15
