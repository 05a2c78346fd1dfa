// The error dialog: its looks, its one way out, and the small text it paints into
// its own title bar whenever its frame turns active or inactive.

#include "windows/tests/window_fixture.h"

#include "convert/convert.h"

#include <string>
#include <vector>

namespace kliche {
namespace {

using ui::Key;

const std::u16string kTooLarge = u"Превышен максимальный\n\r          размер клише!!!";

using ErrorDialog = WindowTest;

TEST_F(ErrorDialog, looks_as_designed_wherever_the_main_window_is) {
    f->setPosition(15, 600);
    bool shown = false;
    host.expectModal([&](ui::Form& form) {
        shown = true;
        auto& d = static_cast<TForm5&>(form);
        EXPECT_EQ(d.caption(), u"Ошибка!!!");
        EXPECT_EQ(d.borderStyle(), ui::BorderStyle::Dialog);
        EXPECT_FALSE(d.closeButton());
        EXPECT_FALSE(d.centredOnMainForm());
        EXPECT_EQ(d.innerBorder(), 20);
        EXPECT_EQ(d.clientWidth(), 240);
        EXPECT_EQ(d.clientHeight(), 84);
        EXPECT_EQ(d.left(), 720);
        EXPECT_EQ(d.top(), 459);

        EXPECT_EQ(d.Label1->left(), 24);
        EXPECT_EQ(d.Label1->top(), 8);
        EXPECT_TRUE(d.Label1->autoSize());
        EXPECT_EQ(d.Label1->font().color, ui::colors::clPurple);
        EXPECT_TRUE(d.Label1->font().bold && d.Label1->font().italic);
        EXPECT_EQ(d.Label1->font().height, -16);
        // The message stands on the window's colour.
        EXPECT_EQ(d.Label1->color(), d.color());

        EXPECT_EQ(d.BitBtn1->caption(), u"OK"); // Latin letters
        EXPECT_EQ(d.BitBtn1->left(), 80);
        EXPECT_EQ(d.BitBtn1->top(), 56);
        EXPECT_EQ(d.BitBtn1->width(), 75);
        EXPECT_EQ(d.BitBtn1->height(), 25);
        EXPECT_EQ(d.focused(), d.BitBtn1);
        d.userClick(*d.BitBtn1);
    });
    openErrorDialog(session, u"Ноль - не размер клише!!!");
    EXPECT_TRUE(shown);
}

TEST_F(ErrorDialog, oversize_plate_shows_its_two_line_message) {
    chooseBrassFoil();
    type(u"45,0");
    type(u"45,0");
    answerError();
    click(*f->Button1);
    ASSERT_EQ(errorMessages.size(), 1u);
    EXPECT_EQ(errorMessages[0], kTooLarge);
    EXPECT_EQ(errorMessages[0].size(), 48u);
    ASSERT_NE(session.Form5, nullptr);
    EXPECT_EQ(session.Form5->Label1->caption(), kTooLarge);
    EXPECT_FALSE(session.Form5->visible());
}

TEST_F(ErrorDialog, every_opening_is_a_new_window_in_the_dialog_colour) {
    const std::u16string messages[] = {u"Ноль - не размер клише!!!", kTooLarge};
    std::vector<TForm5*> opened;
    for (const auto& message : messages) {
        SCOPED_TRACE(toUtf8(message));
        host.expectModal([&](ui::Form& form) {
            auto& d = static_cast<TForm5&>(form);
            opened.push_back(&d);
            EXPECT_EQ(session.Form5, &d);
            EXPECT_EQ(d.color(), kDialogColor);
            EXPECT_EQ(d.Label1->caption(), message);
            d.userClick(*d.BitBtn1);
        });
        openErrorDialog(session, message);
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_FALSE(opened[0]->visible());
    EXPECT_EQ(opened[0]->Label1->caption(), messages[0]);
}

TEST_F(ErrorDialog, enter_closes_it_and_escape_does_not) {
    host.expectModal([](ui::Form& form) {
        form.userKey(Key::Escape);
        EXPECT_TRUE(form.isModal());
        form.userKey(Key::Tab); // the only control that takes the focus keeps it
        form.userKey(Key::Enter);
        EXPECT_FALSE(form.isModal());
    });
    openErrorDialog(session, kTooLarge);
    EXPECT_TRUE(host.messages.empty());
}

TEST(TitleTextPlacement, font_height_and_offsets_follow_the_frame_metrics) {
    struct Row {
        ui::FrameMetrics metrics; // caption, menu, border, dpi
        int fontHeight, x, y;
    };
    const Row rows[] = {
        {{22, 20, 1, 96}, 7, 21, 9},  // (22 - 7) / 2 = 7.5 goes up to the even 8
        {{20, 20, 1, 96}, 7, 21, 7},  // (20 - 7) / 2 = 6.5 goes down to the even 6
        {{22, 20, 1, 120}, 8, 21, 8}, // 5 × 120 / 72 = 8.33
        {{21, 20, 1, 120}, 8, 21, 7}, // 6.5 again
        {{22, 20, 1, 36}, 3, 21, 11}, // 5 × 36 / 72 = 2.5 goes up; (22 - 3) / 2 = 9.5 to 10
        {{30, 24, 2, 144}, 10, 26, 11},
    };
    for (const auto& r : rows) {
        const auto& m = r.metrics;
        SCOPED_TRACE(::testing::Message()
                     << "caption " << m.captionHeight << ", menu " << m.menuHeight << ", border "
                     << m.borderWidth << ", dpi " << m.dpi);
        const TitleTextPlacement p = titleTextPlacement(m);
        EXPECT_EQ(p.fontHeight, r.fontHeight);
        EXPECT_EQ(p.x, r.x);
        EXPECT_EQ(p.y, r.y);
    }
}

// A window system that tells a dialog's frame when it turns active on showing and
// inactive on closing, with frame metrics the test chooses.
class WindowSystemHost : public ui::TestHost {
public:
    ui::FrameMetrics metrics;
    ui::FrameMetrics frameMetrics() override { return metrics; }
    void runModal(ui::Form& form) override {
        if (form.onActivationChange) form.onActivationChange();
        ui::TestHost::runModal(form);
        if (form.onActivationChange) form.onActivationChange();
    }
};

class TitleText : public ::testing::Test {
protected:
    static void pressOk(ui::Form& form) { form.userClick(*static_cast<TForm5&>(form).BitBtn1); }

    WindowSystemHost host;
    ui::Application app{u"Kliche", host};
    Session session{app};

    static void expectPainted(const ui::Form& form, int x, int y, int fontHeight) {
        ASSERT_TRUE(form.frameText().has_value());
        const ui::FrameText& t = *form.frameText();
        EXPECT_EQ(t.text, u"Text");
        EXPECT_EQ(t.x, x);
        EXPECT_EQ(t.y, y);
        EXPECT_EQ(t.font.height, -fontHeight);
        EXPECT_EQ(t.font.name, u"Times New Roman");
        EXPECT_TRUE(t.font.bold && t.font.italic);
        EXPECT_EQ(t.font.charset, 1); // the default character set
        EXPECT_EQ(t.font.color, ui::colors::clBlue);
        // Also when the frame turns inactive.
        EXPECT_EQ(t.background, ui::colors::clActiveCaption);
    }
};

TEST_F(TitleText, every_activation_change_paints_it_with_the_screen_metrics) {
    host.expectModal([this](ui::Form& form) {
        expectPainted(form, 21, 9, 7); // painted as the dialog turned active
        host.metrics.dpi = 120;        // e.g. the dialog moved to another screen
        form.onActivationChange();     // the user switches to another application
        expectPainted(form, 21, 8, 8);
        host.metrics.captionHeight = 21;
        form.onActivationChange(); // and back
        expectPainted(form, 21, 7, 8);
        pressOk(form);
    });
    openErrorDialog(session, kTooLarge);
}

TEST_F(TitleText, goes_into_the_dialog_opened_last) {
    host.expectModal([](ui::Form& form) { pressOk(form); });
    openErrorDialog(session, kTooLarge);
    TForm5* first = session.Form5;
    ASSERT_NE(first, nullptr);
    expectPainted(*first, 21, 9, 7);

    host.metrics.dpi = 120;
    host.expectModal([&](ui::Form& form) {
        ASSERT_NE(&form, first);
        // The new dialog is the current one before it is shown, so its own
        // activation paints into its own frame.
        expectPainted(form, 21, 8, 8);
        host.metrics.dpi = 144;
        first->onActivationChange(); // a late notification to the closed dialog
        expectPainted(form, 21, 7, 10);
        expectPainted(*first, 21, 9, 7);
        pressOk(form);
    });
    openErrorDialog(session, kTooLarge);
}

} // namespace
} // namespace kliche
