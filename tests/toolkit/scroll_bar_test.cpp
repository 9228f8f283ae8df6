// The scroll bar that lists and text boxes share, alone: where the thumb
// stands, what a press scrolls, and how long a press on the thumb holds it.
#include "toolkit/controls/scroll_bar.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

ControlMouse At(MouseAction action) {
  return ControlMouse{.action = action};
}

TEST(ScrollBar, TheThumbStandsForTheViewsShareOfItsTrack) {
  // A bar of ten rows: arrows on rows 0 and 9, the track rows 1 to 8.
  EXPECT_EQ(ScrollBar::ThumbRow(10, 0, 20), 1);
  EXPECT_EQ(ScrollBar::ThumbRow(10, 20, 20), 8);
  EXPECT_EQ(ScrollBar::ThumbRow(10, 10, 20), 4);
  EXPECT_EQ(ScrollBar::ThumbRow(10, 0, 0), 1);  // nothing to scroll
  EXPECT_EQ(ScrollBar::ThumbRow(2, 0, 5), 1);   // no track between the arrows
}

TEST(ScrollBar, APressScrollsByAnArrowOrAPageAndOnTheThumbNotAtAll) {
  struct Case {
    const char* name;
    int row;
    int top;
    int rows;
  };
  const Case cases[] = {
      {"the upper arrow", 0, 10, -1},
      {"the lower arrow", 9, 10, 1},
      {"the track above the thumb", 2, 10, -10},
      {"the track below the thumb", 7, 10, 10},
      {"the thumb", 4, 10, 0},
  };
  for (const Case& c : cases) {
    ScrollBar bar;
    EXPECT_EQ(bar.Press(c.row, 10, c.top, 20), c.rows) << c.name;
  }
}

TEST(ScrollBar, OnlyAPressOnTheThumbHoldsItAndOnlyUntilTheNextOtherEvent) {
  ScrollBar bar;
  int top = 10;
  EXPECT_FALSE(bar.Drag(At(MouseAction::Drag), 8, 10, 20, top));  // nothing held
  EXPECT_EQ(top, 10);

  bar.Press(2, 10, top, 20);  // the track: scrolls, holds nothing
  EXPECT_FALSE(bar.Drag(At(MouseAction::Drag), 8, 10, 20, top));

  bar.Press(4, 10, top, 20);  // the thumb
  EXPECT_TRUE(bar.Drag(At(MouseAction::Drag), 8, 10, 20, top));
  EXPECT_EQ(top, 20);  // the track's end is the view's
  EXPECT_TRUE(bar.Drag(At(MouseAction::Drag), -5, 10, 20, top));
  EXPECT_EQ(top, 0);  // above the bar: the top
  EXPECT_TRUE(bar.Drag(At(MouseAction::Drag), 5, 10, 20, top));
  EXPECT_EQ(top, 11);  // the nearest top to that share of the track

  EXPECT_FALSE(bar.Drag(At(MouseAction::Release), 5, 10, 20, top));  // lets go
  EXPECT_FALSE(bar.Drag(At(MouseAction::Drag), 1, 10, 20, top));
  EXPECT_EQ(top, 11);

  bar.Press(ScrollBar::ThumbRow(10, top, 20), 10, top, 20);
  EXPECT_FALSE(bar.Drag(At(MouseAction::Press), 1, 10, 20, top));  // a press without a release
  EXPECT_FALSE(bar.Drag(At(MouseAction::Drag), 1, 10, 20, top));
  EXPECT_EQ(top, 11);
}

}  // namespace
}  // namespace toolkit
