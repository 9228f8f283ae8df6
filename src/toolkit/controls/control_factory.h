// Makes a control from its row of a layout table: the one place that knows
// which class each ControlKind stands for, so that windows are built without
// the form knowing any kind of control.
#pragma once

#include <memory>

#include "toolkit/control.h"
#include "toolkit/form_table.h"

namespace toolkit {

std::unique_ptr<Control> MakeControl(Form& form, const ControlRow& row);

}  // namespace toolkit
