#pragma once

// The kit's result codes: what its operations, and the parts of the kit
// beneath them, report. At the kit's boundary a result becomes the number
// its callers expect: 0, or the negative code. The codes share one
// numbering with uir::LoadError, which the loads return.

#include <cstdint>

namespace endplate::ui {

enum class KitResult : std::int16_t {
    Ok = 0,
    BadPanelHandle = -4,
    BuiltInPanel = -5,  // the kit's own panels cannot be discarded or hidden
    CannotTakeFocus = -6,
    NoPopupOpen = -7,
    PopupFailed = -8,
    NoMenuBar = -9,
    NotGraphOrChart = -10,
    UnknownCommandId = -11,
    OutOfMemory = -12,
    NoSuchControl = -13,
    ValueOutOfRange = -14,
    WrongControlType = -27,
    PrintFailed = -28,  // the printout failed or was halted; the message was shown
};

constexpr int code(KitResult result) { return static_cast<int>(result); }

}  // namespace endplate::ui
