/*
 * Takes one brass foil order from the first box to its price, checking that the minimum charge
 * applies and no message appears.
 */
#include "windows/tests/window_fixture.h"

namespace kliche {
namespace {

using SmokeTest = WindowTest;

TEST_F(SmokeTest, brass_foil_order_is_priced) {
    chooseBrassFoil();
    EXPECT_EQ(focusName(), "Edit1");
    type(u"5,0");
    type(u"4,0");
    click(*f->Button1);
    EXPECT_TRUE(f->Label8->visible());
    // (1 + 5) × (1 + 4) = 30 cm² × 20 = 600, raised to the minimum 900.
    EXPECT_EQ(f->Label8->caption(), u"900 руб.");
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
} // namespace kliche
