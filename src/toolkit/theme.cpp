#include "toolkit/theme.h"

namespace toolkit {

Style Highlighted(Style normal, bool has_colours) {
  if (!has_colours)
    return Style{normal.fg, normal.bg, !normal.reverse};
  return Style{normal.bg, normal.fg, false};
}

Style Disabled(Style normal, bool has_colours) {
  if (!has_colours || normal.bg == kDisabledColour)
    return normal;
  return Style{kDisabledColour, normal.bg, normal.reverse};
}

Style AccessKeyStyle(Style normal, bool has_colours) {
  if (!has_colours || normal.bg == kAccessKeyColour || normal.reverse)
    return normal;
  // On a highlighted (inverted) background the key stands out in white.
  if (normal.bg == 0)
    return Style{15, normal.bg, false};
  return Style{kAccessKeyColour, normal.bg, false};
}

}  // namespace toolkit
