// The option cascade of the order window and its Reset, driven as a user would:
// clicks on the boxes, the count dialogs answered, sizes typed, "Рассчитать" and
// "Сброс" pressed. After each step the whole visible state is compared.

#include "testing/test_names.h"
#include "windows/tests/window_view.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kliche {
namespace {

// One user action of a scenario.
struct Step {
    // Box reads `box` and, if it is set, `text`; Keys reads `text` alone; the other three kinds
    // read neither. CalculateRejected clicks the same button as Calculate, but first queues the
    // answer to the error window.
    enum Kind { Box, ClickEdit2, Keys, Calculate, CalculateRejected } kind;
    int box = 0;
    // Null on a Box step means that no count dialog is expected, so run() queues no answer for it.
    // The pointer does not own its text: the scenarios pass string literals, which outlive the
    // static tables built from them.
    const char16_t* text = nullptr; // the keys typed, or the count answered in a dialog
};

Step choose(int n) {
    return {Step::Box, n};
}
// A box whose choice opens a count dialog, answered with `count` and "ОК".
Step chooseAnswering(int n, const char16_t* count) {
    return {Step::Box, n, count};
}
Step clickEdit2() {
    return {Step::ClickEdit2};
}
Step keys(const char16_t* k) {
    return {Step::Keys, 0, k};
}
Step calculate() {
    return {Step::Calculate};
}
Step calculateRejected() {
    return {Step::CalculateRejected};
}

// The view of a stage at which the size fields are offered: both enabled, Edit1
// focused with its text selected.
View sizesOffered(View v) {
    // Overwrites these four members whatever the caller put in them, so the caller supplies the
    // box lists alone. The selected text is the untouched "00,0", which makes this helper fit only
    // stages before a width is typed.
    v.edit1On = v.edit2On = true;
    v.focus = "Edit1";
    v.selected = "00,0";
    return v;
}

class OptionFlow : public ViewTest {
protected:
    // Answers are queued before the click, because the click runs the handler that opens the modal
    // window and waits for it. chooseAnswering(5, u"3") thus becomes answerCount(u"3") followed by
    // clickBox(5); the other way round the dialog would open with no answer ready.
    void run(const Step& s) {
        switch (s.kind) {
        case Step::Box:
            if (s.text) answerCount(s.text);
            clickBox(s.box);
            break;
        case Step::ClickEdit2:
            click(*f->Edit2);
            break;
        case Step::Keys:
            type(s.text);
            break;
        case Step::Calculate:
            click(*f->Button1);
            break;
        case Step::CalculateRejected:
            answerError();
            click(*f->Button1);
            break;
        }
    }
    // Plays the steps on one and the same window, so each starts from the state the previous one
    // left. An empty list does nothing, which is what the "start" stage relies on.
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps)
            run(s);
    }
};

// Keep these constants and kEtchingToHeight above kStages. Namespace-scope objects of one file are
// initialised in the order of their definitions, and kStages copies them while it is built; placed
// below it, they would be read before they were constructed.
const std::vector<std::string> kNoDialog;
const std::vector<std::string> kCounterMatrices{"Form2"};

// ---------------------------------------------------------------------------
// The state after each choice, and Reset from each of these stages.

struct Stage {
    const char* name;
    std::vector<Step> steps;
    View expected;
    std::vector<std::string> dialogs; // modal windows opened on the way, in order
    // Where the focus rests after Reset: an image source that was chosen hands the
    // size fields out again during Reset, and taking them back leaves the focus nowhere.
    std::string focusAfterReset;
};

// Etching with the plate type chosen: the thickness boxes offered.
View thicknessOffered(std::string checked) {
    // The eight thicknesses have two runs of numbers, 8 to 11 and 20 to 23, because the image
    // sources, related works and urgent services take 12 to 19. The metal that was not chosen
    // stays unchecked rather than grayed.
    return View{
        .checked = std::move(checked), .unchecked = "1", .enabled = "8 9 10 11 20 21 22 23"};
}

// Etching, foil stamping, 5 mm, film, the width typed and the height field clicked.
const std::vector<Step> kEtchingToHeight{choose(kMagnesium), choose(kEtching), choose(kFoil),
                                         choose(k5mm),       choose(kFilm),    keys(u"12,5"),
                                         clickEdit2()};

// That order after a related work or service was clicked, which left the height field.
View etchingWith(std::string checked, std::string enabled) {
    // The height field was clicked but nothing was typed into it, so the width is the one size
    // text set here. Neither size field is marked enabled: the width locked when the user moved
    // on, the height when the click on a work or service left it.
    return View{.checked = std::move(checked),
                .unchecked = "1",
                .enabled = std::move(enabled),
                .edit1 = "12,5",
                .button1On = true};
}

// Works on a copy, so the shared prefix stays as it is for the other rows. The prefix has seven
// steps; adding bevel cutting and milling gives a scenario of nine.
std::vector<Step> etchingToHeightThen(std::vector<Step> more) {
    std::vector<Step> steps = kEtchingToHeight;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Each row feeds two tests: one compares the view and dialogs after the steps, the other resets
// from there. When adding a row, set the last member to "-" if the steps leave box 12 or 13
// checked, and to "Button2" otherwise. One click can be enough for that: "brass" ends with 1 3 8
// 12 checked, since its handler checks engraving, 7 mm and file by itself.
const std::vector<Stage> kStages = {
    {"start", {}, startView(), kNoDialog, "Button2"},
    {"brass",
     {choose(kBrass)},
     {.checked = "1 3 8 12", .unchecked = "2", .enabled = "5 6 7 17"},
     kNoDialog,
     "-"},
    {"magnesium",
     {choose(kMagnesium)},
     {.checked = "2", .unchecked = "1", .enabled = "3 4"},
     kNoDialog,
     "Button2"},
    {"magnesium_engraving",
     {choose(kMagnesium), choose(kEngraving)},
     {.checked = "2 3 8 12", .unchecked = "1", .enabled = "5 6 7 17"},
     kNoDialog,
     "-"},
    {"magnesium_etching",
     {choose(kMagnesium), choose(kEtching)},
     {.checked = "2 4", .unchecked = "1", .enabled = "5 6 7"},
     kNoDialog,
     "Button2"},
    {"brass_congreve",
     {choose(kBrass), chooseAnswering(kCongreve, u"3")},
     sizesOffered({.checked = "1 3 5 8 12", .unchecked = "2"}),
     kCounterMatrices,
     "-"},
    {"brass_deep_then_congreve_keeps_deep",
     {choose(kBrass), choose(kDeep), chooseAnswering(kCongreve, u"3")},
     sizesOffered({.checked = "1 3 5 8 12 17", .unchecked = "2"}),
     kCounterMatrices,
     "-"},
    {"magnesium_engraving_congreve",
     {choose(kMagnesium), choose(kEngraving), chooseAnswering(kCongreve, u"2")},
     sizesOffered({.checked = "2 3 5 8 12", .unchecked = "1"}),
     kCounterMatrices,
     "-"},
    {"brass_foil",
     {choose(kBrass), choose(kFoil)},
     sizesOffered({.checked = "1 3 6 8 12", .unchecked = "2", .enabled = "17"}),
     kNoDialog,
     "-"},
    {"brass_deep_then_foil",
     {choose(kBrass), choose(kDeep), choose(kFoil)},
     sizesOffered({.checked = "1 3 6 8 12 17", .unchecked = "2"}),
     kNoDialog,
     "-"},
    {"magnesium_engraving_blind",
     {choose(kMagnesium), choose(kEngraving), choose(kBlind)},
     sizesOffered({.checked = "2 3 7 8 12", .unchecked = "1", .enabled = "17"}),
     kNoDialog,
     "-"},
    {"etching_congreve",
     {choose(kMagnesium), choose(kEtching), chooseAnswering(kCongreve, u"4")},
     thicknessOffered("2 4 5"),
     kCounterMatrices,
     "Button2"},
    {"etching_foil",
     {choose(kMagnesium), choose(kEtching), choose(kFoil)},
     thicknessOffered("2 4 6"),
     kNoDialog,
     "Button2"},
    {"etching_blind",
     {choose(kMagnesium), choose(kEtching), choose(kBlind)},
     thicknessOffered("2 4 7"),
     kNoDialog,
     "Button2"},
    {"etching_thickness",
     {choose(kMagnesium), choose(kEtching), choose(kFoil), choose(k5mm)},
     {.checked = "2 4 6 21", .unchecked = "1", .enabled = "12 13"},
     kNoDialog,
     "Button2"},
    {"etching_film",
     {choose(kMagnesium), choose(kEtching), choose(kFoil), choose(k5mm), choose(kFilm)},
     sizesOffered({.checked = "2 4 6 13 21", .unchecked = "1"}),
     kNoDialog,
     "-"},
    {"etching_congreve_7mm_file",
     {choose(kMagnesium), choose(kEtching), chooseAnswering(kCongreve, u"2"), choose(k7mm),
      choose(kFile)},
     sizesOffered({.checked = "2 4 5 8 12", .unchecked = "1"}),
     kCounterMatrices,
     "-"},
    {"etching_height_clicked",
     kEtchingToHeight,
     {.checked = "2 4 6 13 21",
      .unchecked = "1",
      .enabled = "14 16 17 18 19",
      .edit1 = "12,5",
      .edit2On = true,
      .button1On = true,
      .focus = "Edit2",
      .selected = "00,0"},
     kNoDialog,
     "-"},
    {"etching_bevel", etchingToHeightThen({choose(kBevelCutting)}),
     etchingWith("2 4 6 13 14 21", "15 16 17 18 19"), kNoDialog, "-"},
    {"etching_bevel_milling", etchingToHeightThen({choose(kBevelCutting), choose(kMilling)}),
     etchingWith("2 4 6 13 14 15 21", "16 17 18 19"), kNoDialog, "-"},
    {"etching_holes",
     etchingToHeightThen({chooseAnswering(kHoles, u"5")}),
     etchingWith("2 4 6 13 16 21", "14 17 18 19"),
     {"Form3"},
     "-"},
    {"etching_deep", etchingToHeightThen({choose(kDeep)}),
     etchingWith("2 4 6 13 17 21", "14 16 18 19"), kNoDialog, "-"},
    {"etching_urgent_weekdays", etchingToHeightThen({choose(kUrgentWeekdays)}),
     etchingWith("2 4 6 13 18 21", "14 16 17"), kNoDialog, "-"},
    {"etching_urgent_days_off", etchingToHeightThen({choose(kUrgentDaysOff)}),
     etchingWith("2 4 6 13 19 21", "14 16 17"), kNoDialog, "-"},
    {"width_rejected_as_zero",
     {choose(kBrass), choose(kFoil), keys(u"0,0"), keys(u"5,0"), calculateRejected()},
     {.checked = "1 3 6 8 12",
      .unchecked = "2",
      .enabled = "17",
      .edit1On = true,
      .edit2 = "5,0",
      .focus = "Edit1",
      .selected = "00,0"},
     {"Form5"},
     "-"},
    {"brass_foil_calculated",
     {choose(kBrass), choose(kFoil), keys(u"12,5"), keys(u"8"), calculate()},
     {.checked = "1 3 6 8 12",
      .unchecked = "2",
      .edit1 = "12,5",
      .edit2 = "8",
      .resultShown = true},
     kNoDialog,
     "-"},
    {"etching_congreve_calculated",
     {choose(kMagnesium), choose(kEtching), chooseAnswering(kCongreve, u"2"), choose(k7mm),
      choose(kFile), keys(u"12,5"), clickEdit2(), keys(u"8"), choose(kBevelCutting),
      chooseAnswering(kHoles, u"3"), choose(kUrgentWeekdays), calculate()},
     {.checked = "2 4 5 8 12 14 16 18",
      .unchecked = "1",
      .edit1 = "12,5",
      .edit2 = "8",
      .resultShown = true},
     {"Form2", "Form3"},
     "-"},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Stage. Without it a failing row would be printed as the raw bytes of the struct instead of
// its name.
void PrintTo(const Stage& stage, std::ostream* os) {
    *os << stage.name;
}

// Uses WithParamInterface and not TestWithParam, because the fixture base already derives from
// ::testing::Test and a second copy of that base would make the class ambiguous.
class StageTable : public OptionFlow, public ::testing::WithParamInterface<Stage> {};

// The view is compared once, after the last step; the states in between are covered by the shorter
// rows. "etching_bevel_milling", for example, continues "etching_bevel", which continues
// "etching_height_clicked".
TEST_P(StageTable, StateAfterEachChoice) {
    const Stage& stage = GetParam();
    run(stage.steps);
    EXPECT_EQ(view(), stage.expected);
    EXPECT_EQ(host.modalsOpened, stage.dialogs);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.scripts.empty()) << "a queued dialog answer was not used";
}

TEST_P(StageTable, ResetFromAnyStage_LeavesStartState) {
    const Stage& stage = GetParam();
    run(stage.steps);
    // The counts and II are remembered because Reset is expected to leave them alone: it restores
    // the window, while the numbers answered in earlier dialogs stay in the session.
    const auto dialogsBefore = host.modalsOpened;
    const auto counterMatrices = session.Kol_KM;
    const auto holes = session.Kol_Otv;
    const auto ii = f->II;
    // The handlers are wrapped after the steps have run, so the log holds nothing from the
    // scenario itself and starts with the click on "Сброс".
    log.wrapClick(*f->Button2);
    log.wrapExit(*f->Edit1);
    log.wrapExit(*f->Edit2);

    reset();

    // Apart from the focus, the view after Reset must equal the start view in every member,
    // whichever stage it came from.
    View expected = startView();
    expected.focus = stage.focusAfterReset;
    EXPECT_EQ(view(), expected);
    EXPECT_FALSE(f->Draging);
    EXPECT_EQ(host.modalsOpened, dialogsBefore) << "Reset opened a dialog";
    EXPECT_EQ(session.Kol_KM, counterMatrices);
    EXPECT_EQ(session.Kol_Otv, holes);
    EXPECT_EQ(f->II, ii);
    EXPECT_TRUE(host.messages.empty());

    // An order that reached the image source gets the size fields handed out once
    // more inside Reset: Edit1 takes the focus and is left again.
    const std::string ran = log.joined();
    // Must stay an ASSERT: if the entry were missing, find() would return npos and the substr()
    // below would throw. The cut then drops anything logged before Button2's handler began, such
    // as a size field losing the focus to the click, which is not part of Reset.
    ASSERT_NE(ran.find("Button2{"), std::string::npos) << ran;
    const std::string during = ran.substr(ran.find("Button2{"));
    const bool edit1Passed = during.find("Edit1Exit(") != std::string::npos;
    // Comparing the two booleans checks both directions. A row such as "brass" must pass through
    // Edit1 during Reset, and a row such as "magnesium" must not.
    EXPECT_EQ(edit1Passed, stage.focusAfterReset == "-") << ran;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageTable, ::testing::ValuesIn(kStages), RowName());

// ---------------------------------------------------------------------------
// The boxes' names: each constant is the box that chooses what it says.

using OptionBoxes = WindowTest;

TEST_F(OptionBoxes, EachName_IsTheBoxWithItsCaption) {
    const struct {
        int box;
        const char16_t* caption;
    } rows[] = {
        {kBrass, u"Латунь"},
        {kMagnesium, u"Магний"},
        {kEngraving, u"Гравировка"},
        {kEtching, u"Травление"},
        {kCongreve, u"Конгрев"},
        {kFoil, u"Тиснение"},
        {kBlind, u"Блинт"},
        {k7mm, u"7 мм"},
        {k4mm, u"4 мм"},
        {k3mm, u"3 мм"},
        {k2mm, u"2 мм"},
        {kFile, u"Файл"},
        {kFilm, u"Пленка"},
        {kBevelCutting, u"Резка фасок"},
        {kMilling, u"Фрезерование полок по периметру"},
        {kHoles, u"Сверление отверстий"},
        {kDeep, u"Глубина травления (гравировки) 1,5 - 4 мм"},
        {kUrgentWeekdays, u"Срочный заказ менее чем за одну рабочую смену в будние дни"},
        {kUrgentDaysOff, u"Срочный заказ менее чем за одну рабочую смену в выходные дни"},
        {k6_35mm, u"6,35 мм"},
        {k5mm, u"5 мм"},
        {k1_75mm, u"1,75 мм"},
        {k1mm, u"1 мм"},
    };
    // The captions are all different, so a box number listed twice would fail in the loop.
    // Together with this count it means that no box can be left out of the table.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kOptionBoxCount));
    for (const auto& row : rows) {
        SCOPED_TRACE(toUtf8(row.caption));
        const ui::CheckBox& box = f->optionBox(row.box);
        EXPECT_EQ(box.name(), "CheckBox" + std::to_string(row.box));
        EXPECT_EQ(box.caption(), row.caption);
    }
    // Box numbers start at 1, as in the CheckBox names, so both 0 and one past the count lie
    // outside the range and must throw instead of reaching a neighbouring box.
    EXPECT_THROW(f->optionBox(0), std::out_of_range);
    EXPECT_THROW(f->optionBox(kOptionBoxCount + 1), std::out_of_range);
}

// ---------------------------------------------------------------------------
// Nesting and order inside single choices.

TEST_F(OptionFlow, BrassClick_RunsEngravingThicknessAndFileHandlersNestedInOrder) {
    log.wrapBoxes(*f);
    clickBox(kBrass);
    // A brace opens when a handler is entered and closes when it returns. Here 3 runs inside 1,
    // and 8 has finished before 12 starts; the checks below depend on that order, because film is
    // offered by 8 and withdrawn by 12.
    EXPECT_EQ(log.joined(), "CheckBox1{ CheckBox3{ CheckBox8{} CheckBox12{}}}");
    // ThicknessChosen offered film, the file handler took it back.
    EXPECT_EQ(box(kFilm).state(), ui::CheckState::Grayed);
    EXPECT_FALSE(box(kFilm).enabled());
}

TEST_F(OptionFlow, Reset_InStartState_RunsNoOptionHandler) {
    log.wrapBoxes(*f);
    reset();
    // Only the boxes are wrapped, so the click on "Сброс" itself leaves no entry. An empty log
    // means that Reset changed no box in a way that ran its handler.
    EXPECT_EQ(log.joined(), "");
    View expected = startView();
    expected.focus = "Button2";
    EXPECT_EQ(view(), expected);
}

TEST_F(OptionFlow, Reset_GraysEtchingBeforeTheRelatedWorks_SoHoleDrillingStaysQuiet) {
    run(etchingToHeightThen({choose(kBevelCutting), choose(kMilling), chooseAnswering(kHoles, u"5"),
                             choose(kDeep), choose(kUrgentWeekdays)}));
    // Guards the setup: every related work has to be checked here, or Reset would have nothing to
    // put back and the order tested below would prove little.
    ASSERT_EQ(checkedBoxes(), "2 4 6 13 14 15 16 17 18 21");
    log.wrapBoxes(*f);
    reset();
    // Each related work's handler runs once and stops at its etching test.
    const std::string ran = log.joined();
    // If box 16 were missing from the log, find() would return npos, the largest value, and this
    // comparison would still pass. The next check catches that case, since it needs the entry for
    // 16.
    EXPECT_LT(ran.find("CheckBox4{"), ran.find("CheckBox16{")) << ran;
    // The empty braces show that the handlers of 14 to 17 started no other handler. The pattern
    // stops at the opening brace of 18, so what happens inside that one is not fixed here.
    EXPECT_NE(ran.find("CheckBox14{} CheckBox15{} CheckBox16{} CheckBox17{} CheckBox18{"),
              std::string::npos)
        << ran;
    EXPECT_EQ(box(kHoles).state(), ui::CheckState::Grayed);
    // One entry means the dialog opened when the holes were chosen and not again during Reset; the
    // count of 5 is left as answered.
    EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Form3"});
    EXPECT_EQ(session.Kol_Otv, 5);
}

TEST_F(OptionFlow, Reset_OfCongreveOrder_PutsItBackQuietlyAndNextOrderAsksAgain) {
    run({choose(kMagnesium), choose(kEtching), chooseAnswering(kCongreve, u"7")});
    bool quietWhileReset = false;
    // The original handler is copied before it is replaced and captured by value, so the wrapper
    // calls the real one and not itself. The wrapper stays installed: the Congreve order further
    // down runs it again and overwrites the flag, so the flag has to be checked before that.
    auto congreve = box(kCongreve).onClick;
    box(kCongreve).onClick = [&, congreve] {
        quietWhileReset = f->Draging;
        congreve();
    };
    reset();
    EXPECT_TRUE(quietWhileReset) << "Конгрев was put back without Draging set";
    EXPECT_FALSE(f->Draging);
    EXPECT_EQ(box(kCongreve).state(), ui::CheckState::Grayed);
    EXPECT_EQ(host.modalsOpened, kCounterMatrices);
    EXPECT_EQ(session.Kol_KM, 7);

    // A new Congreve order opens a new dialog, in its design state.
    TForm2* first = session.Form2;
    std::u16string fieldAtOpening;
    // The script is written out here, instead of using chooseAnswering, because the field must be
    // read before anything is typed. The Congreve step below therefore carries no text, and run()
    // queues no second answer.
    host.expectModal([&](ui::Form& form) {
        auto& dialog = static_cast<CountDialog&>(form);
        fieldAtOpening = dialog.Edit1->text();
        dialog.userChar(u'1');
        dialog.userClick(*dialog.Button1);
    });
    run({choose(kMagnesium), choose(kEtching), choose(kCongreve)});
    EXPECT_NE(session.Form2, first);
    // The previous order answered 7, yet the new dialog opens with "00", and typing a single 1
    // gives a count of 1. Nothing of the old answer is carried over.
    EXPECT_EQ(fieldAtOpening, u"00");
    EXPECT_EQ(session.Kol_KM, 1);
    EXPECT_EQ(view(), thicknessOffered("2 4 5"));
}

// ---------------------------------------------------------------------------
// The two typical orders, step by step.

TEST_F(OptionFlow, BrassFoilStamping_StepByStep) {
    clickBox(kBrass);
    EXPECT_EQ(view(), (View{.checked = "1 3 8 12", .unchecked = "2", .enabled = "5 6 7 17"}));
    clickBox(kFoil);
    // From here `v` is the running expectation. Each step edits just the members it should change,
    // so every comparison also checks that the rest of the window stayed as it was.
    View v = sizesOffered({.checked = "1 3 6 8 12", .unchecked = "2", .enabled = "17"});
    EXPECT_EQ(view(), v);
    type(u"12,5");
    // The selected text needs no edit: it was the "00,0" of the width and is now the equally
    // untouched "00,0" of the height, which took the focus.
    v.edit1On = false;
    v.edit1 = "12,5";
    v.focus = "Edit2";
    EXPECT_EQ(view(), v);
    type(u"8");
    v.edit2 = "8";
    v.button1On = true;
    v.selected = "";
    EXPECT_EQ(view(), v);
    click(*f->Button1);
    // Assigning a whole new view returns the members not named to their defaults. So the
    // calculation must also withdraw the offer of box 17, lock the height, disable the button and
    // leave no focus.
    v = {.checked = "1 3 6 8 12",
         .unchecked = "2",
         .edit1 = "12,5",
         .edit2 = "8",
         .resultShown = true};
    EXPECT_EQ(view(), v);
    EXPECT_FALSE(f->Label8->caption().empty());
    EXPECT_TRUE(host.modalsOpened.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(OptionFlow, BrassFoilStampingWithDeepEngraving_StepByStep) {
    run({choose(kBrass), choose(kFoil)});
    // Choosing deep engraving takes the focus from the width field, which locks itself.
    clickBox(kDeep);
    // The height is enabled but without focus, so no text is selected and "Рассчитать" is still
    // off. The width keeps its zero, which leads to the rejection further down.
    View v{.checked = "1 3 6 8 12 17", .unchecked = "2", .edit2On = true};
    EXPECT_EQ(view(), v);
    type(u"12,5"); // no field has the focus
    EXPECT_EQ(view(), v);
    click(*f->Edit1); // locked
    EXPECT_EQ(view(), v);

    // The height field still takes a click; under engraving it offers nothing more.
    click(*f->Edit2);
    v.button1On = true;
    v.focus = "Edit2";
    v.selected = "00,0";
    EXPECT_EQ(view(), v);
    type(u"8");
    v.edit2 = "8";
    v.selected = "";
    EXPECT_EQ(view(), v);

    // The width is still zero: rejected, and the width field offered again.
    answerError();
    click(*f->Button1);
    EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Form5"});
    // The height keeps its "8" but is locked until a width is entered, and the button is off
    // again. A rejection thus sends the user back to the width without losing the other size.
    v = {.checked = "1 3 6 8 12 17",
         .unchecked = "2",
         .edit1On = true,
         .edit2 = "8",
         .focus = "Edit1",
         .selected = "00,0"};
    EXPECT_EQ(view(), v);
    type(u"12,5");
    v = {.checked = "1 3 6 8 12 17",
         .unchecked = "2",
         .edit1 = "12,5",
         .edit2On = true,
         .edit2 = "8",
         .focus = "Edit2",
         .selected = "8"};
    EXPECT_EQ(view(), v);
    // The height already reads 8, but the view above has the button off. Typing over the selected
    // text enables it again, so this step is needed before the next click.
    type(u"8");
    click(*f->Button1);
    v = {.checked = "1 3 6 8 12 17",
         .unchecked = "2",
         .edit1 = "12,5",
         .edit2 = "8",
         .resultShown = true};
    EXPECT_EQ(view(), v);
    EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Form5"});
}

TEST_F(OptionFlow, MagnesiumEtchingCongreveSevenMillimetresFile_StepByStep) {
    clickBox(kMagnesium);
    EXPECT_EQ(view(), (View{.checked = "2", .unchecked = "1", .enabled = "3 4"}));
    clickBox(kEtching);
    EXPECT_EQ(view(), (View{.checked = "2 4", .unchecked = "1", .enabled = "5 6 7"}));

    // The dialog is up while Конгрев's handler waits: the plate types are locked already.
    std::string enabledDuringDialog;
    // Looking at the boxes from inside the script is the way to see the state while the handler
    // waits. Boxes 5, 6 and 7 were enabled before the click and the thicknesses are offered after
    // it; in between nothing is.
    host.expectModal([&](ui::Form& form) {
        enabledDuringDialog = enabledBoxes();
        auto& dialog = static_cast<CountDialog&>(form);
        dialog.userChar(u'2');
        dialog.userClick(*dialog.Button1);
    });
    clickBox(kCongreve);
    EXPECT_EQ(enabledDuringDialog, "");
    EXPECT_EQ(host.modalsOpened, kCounterMatrices);
    EXPECT_EQ(session.Kol_KM, 2);
    EXPECT_EQ(view(),
              (View{.checked = "2 4 5", .unchecked = "1", .enabled = "8 9 10 11 20 21 22 23"}));

    clickBox(k7mm);
    EXPECT_EQ(view(), (View{.checked = "2 4 5 8", .unchecked = "1", .enabled = "12 13"}));
    clickBox(kFile);
    View v = sizesOffered({.checked = "2 4 5 8 12", .unchecked = "1"});
    EXPECT_EQ(view(), v);

    type(u"12,5"); // moving on by typing offers nothing
    v.edit1On = false;
    v.edit1 = "12,5";
    v.focus = "Edit2";
    EXPECT_EQ(view(), v);
    click(*f->Edit2);
    // Box 15, milling, is absent here and appears once bevel cutting is chosen: the list then
    // loses 14 and gains 15.
    v.enabled = "14 16 17 18 19";
    v.button1On = true;
    EXPECT_EQ(view(), v);
    type(u"8");
    v.edit2 = "8";
    v.selected = "";
    EXPECT_EQ(view(), v);

    clickBox(kBevelCutting); // leaves the height field, which locks itself
    v.checked = "2 4 5 8 12 14";
    v.enabled = "15 16 17 18 19";
    v.edit2On = false;
    v.focus = "-";
    EXPECT_EQ(view(), v);
    answerCount(u"3");
    clickBox(kHoles);
    v.checked = "2 4 5 8 12 14 16";
    v.enabled = "15 17 18 19";
    EXPECT_EQ(view(), v);
    EXPECT_EQ(session.Kol_Otv, 3);
    clickBox(kUrgentDaysOff);
    v.checked = "2 4 5 8 12 14 16 19";
    // Choosing one urgent service withdraws both, so 18 and 19 leave the list together. Milling
    // and deep etching remain on offer until the calculation locks them.
    v.enabled = "15 17";
    EXPECT_EQ(view(), v);

    click(*f->Button1);
    v.enabled = "";
    v.button1On = false;
    v.resultShown = true;
    EXPECT_EQ(view(), v);
    EXPECT_FALSE(f->Label8->caption().empty());
    EXPECT_EQ(host.modalsOpened, (std::vector<std::string>{"Form2", "Form3"}));
    EXPECT_TRUE(host.messages.empty());
}

// ---------------------------------------------------------------------------
// Choices offered a second time: a click on the height field after a rejected
// calculation offers the chosen related works and services again.

class ReofferedChoices : public OptionFlow {
protected:
    // Etching with every related work and service chosen, the height left at zero,
    // "Рассчитать" rejected, and the height field clicked again.
    void chooseAllThenReoffer(int urgency) {
        run(etchingToHeightThen({choose(kBevelCutting), choose(kMilling),
                                 chooseAnswering(kHoles, u"5"), choose(kDeep), choose(urgency)}));
        answerError();
        click(*f->Button1);
        // The count covers the whole test, so a test that calls this helper twice has to clear
        // errorMessages in between. A failed ASSERT leaves the helper only; the calling test goes
        // on.
        ASSERT_EQ(errorMessages.size(), 1u);
        click(*f->Edit2);
        ASSERT_EQ(enabledBoxes(), "14 16 17 18 19");
        // Wrapping twice would log each handler twice, so a second call keeps the wrappers of the
        // first. Those also record the setup clicks of that second call, which is why the log is
        // cleared afterwards.
        if (!wrapped_) log.wrapBoxes(*f);
        wrapped_ = true;
        log.entries.clear();
    }

private:
    bool wrapped_ = false;
};

TEST_F(ReofferedChoices, BevelCuttingAndMilling_ClickedAgain_RerunNestedAndEndChosen) {
    chooseAllThenReoffer(kUrgentWeekdays);
    clickBox(kBevelCutting);
    // The handler is entered a second time before the first run has returned, and the box ends
    // checked. A click on an already chosen bevel cutting therefore confirms it instead of undoing
    // it.
    EXPECT_EQ(log.joined(), "CheckBox14{ CheckBox14{}}");
    EXPECT_EQ(box(kBevelCutting).state(), ui::CheckState::Checked);
    EXPECT_FALSE(box(kBevelCutting).enabled());
    // Bevel cutting offers milling again, chosen as it was.
    EXPECT_EQ(box(kMilling).state(), ui::CheckState::Checked);
    EXPECT_TRUE(box(kMilling).enabled());

    log.entries.clear();
    clickBox(kMilling);
    EXPECT_EQ(log.joined(), "CheckBox15{ CheckBox15{}}");
    EXPECT_EQ(box(kMilling).state(), ui::CheckState::Checked);
    EXPECT_FALSE(box(kMilling).enabled());
    EXPECT_EQ(checkedBoxes(), "2 4 6 13 14 15 16 17 18 21");
    EXPECT_EQ(enabledBoxes(), "16 17 18 19");
}

TEST_F(ReofferedChoices, HoleDrilling_ClickedAgain_OpensTheHoleDialogTwiceAndEndsChosen) {
    chooseAllThenReoffer(kUrgentWeekdays);
    std::vector<bool> chosenAndLockedAtOpening;
    for (const char16_t* count : {u"6", u"9"}) {
        // `count` is captured by value because the script runs later, inside clickBox(), when the
        // loop variable no longer exists. The scripts are used in the order queued: the first
        // dialog gets 6, the second 9.
        host.expectModal([&, count](ui::Form& form) {
            chosenAndLockedAtOpening.push_back(box(kHoles).checked() && !box(kHoles).enabled());
            auto& dialog = static_cast<CountDialog&>(form);
            for (const char16_t* k = count; *k; ++k)
                dialog.userChar(*k);
            dialog.userClick(*dialog.Button1);
        });
    }
    clickBox(kHoles);
    // The first two entries come from the setup, the hole count and the rejected calculation. The
    // last two belong to the single click tested here.
    EXPECT_EQ(host.modalsOpened, (std::vector<std::string>{"Form3", "Form5", "Form3", "Form3"}));
    EXPECT_EQ(log.joined(), "CheckBox16{ CheckBox16{}}");
    EXPECT_EQ(box(kHoles).state(), ui::CheckState::Checked);
    EXPECT_FALSE(box(kHoles).enabled());
    // The nested run's dialog comes first, the outer run's count is the one kept.
    EXPECT_EQ(session.Kol_Otv, 9);
    EXPECT_EQ(chosenAndLockedAtOpening, (std::vector<bool>{true, true}));
}

TEST_F(ReofferedChoices, DeepEtching_ClickedAgain_IsUncheckedAndStaysOffered) {
    chooseAllThenReoffer(kUrgentWeekdays);
    clickBox(kDeep);
    // One run without nesting, unlike bevel cutting, milling and holes: this handler does not
    // check its box again, so the click really takes the choice back.
    EXPECT_EQ(log.joined(), "CheckBox17{}");
    EXPECT_EQ(box(kDeep).state(), ui::CheckState::Unchecked);
    EXPECT_TRUE(box(kDeep).enabled());
    // and can be chosen once more
    clickBox(kDeep);
    EXPECT_EQ(box(kDeep).state(), ui::CheckState::Checked);
    EXPECT_FALSE(box(kDeep).enabled());
}

TEST_F(ReofferedChoices, UrgentOrder_ClickedAgain_IsUncheckedAndLocksBoth) {
    for (int chosen : {kUrgentWeekdays, kUrgentDaysOff}) {
        SCOPED_TRACE(chosen);
        // The loop reuses one window, so the second pass has to begin from the start state with
        // the recorded windows and errors emptied; the helper requires exactly one error message.
        reset();
        host.modalsOpened.clear();
        errorMessages.clear();
        chooseAllThenReoffer(chosen);
        const int other = chosen == kUrgentWeekdays ? kUrgentDaysOff : kUrgentWeekdays;
        // The other urgent box is on offer again at this point although its state is grayed. The
        // click on the chosen one must withdraw that offer and leave the grayed state untouched.
        EXPECT_EQ(box(other).state(), ui::CheckState::Grayed);
        clickBox(chosen);
        EXPECT_EQ(log.joined(), "CheckBox" + std::to_string(chosen) + "{}");
        EXPECT_EQ(box(chosen).state(), ui::CheckState::Unchecked);
        EXPECT_FALSE(box(chosen).enabled());
        EXPECT_EQ(box(other).state(), ui::CheckState::Grayed);
        EXPECT_FALSE(box(other).enabled());
    }
}

} // namespace
} // namespace kliche
