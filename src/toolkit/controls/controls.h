// Every kind of control, for the windows that use them by their classes.
#pragma once

#include "toolkit/controls/command_button.h"
#include "toolkit/controls/file_list_box.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/text_box.h"
