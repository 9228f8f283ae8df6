// The one include of the windows: layout tables, forms, controls, menus and
// the application.
#pragma once

#include "toolkit/application.h"
#include "toolkit/backend.h"
#include "toolkit/control.h"
#include "toolkit/controls/controls.h"
#include "toolkit/form.h"
#include "toolkit/form_table.h"
#include "toolkit/geometry.h"
#include "toolkit/menu_item.h"
#include "toolkit/theme.h"
