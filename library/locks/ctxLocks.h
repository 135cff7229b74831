// The working periods' list.
#pragma once

#include "library/frame/cListFrame.h"

namespace PeltaNom15 {

class ctxLocks final : public cListFrame {
public:
    ctxLocks();
};

}  // namespace PeltaNom15
