#include "ui/text_field.h"

#include <gmock/gmock.h>

#include "support/ui_driver.h"

namespace tulm::ui {
namespace {

constexpr Modifiers CTRL{.ctrl = true};
constexpr Modifiers SHIFT{.shift = true};

class TextField : public testing::Test {
protected:
    void show(const FieldOptions& options = {}) {
        user.show([this, options](Ui& ui) {
            field = text_field(ui, "field", text, options);
            if (field.submitted) submitted.push_back(std::exchange(text, {}));
        });
        user.click(field.rect);
    }

    UiDriver user;
    std::string text;
    Response field;
    std::vector<std::string> submitted;
};

TEST_F(TextField, EditsSelectsAndUndoes) {
    show();
    user.type("one two three");
    user.press(KeyCode::Left, {.ctrl = true, .shift = true});
    user.press(KeyCode::X, CTRL);
    user.press(KeyCode::Home);
    user.press(KeyCode::V, CTRL);
    user.press(KeyCode::Delete);
    EXPECT_EQ(text, "threene two ");
    user.press(KeyCode::Z, CTRL);
    user.press(KeyCode::Z, CTRL);
    EXPECT_EQ(text, "one two ");
    user.press(KeyCode::Y, CTRL);
    user.press(KeyCode::Backspace, CTRL);
    user.press(KeyCode::Backspace);
    EXPECT_EQ(text, "one two ");
    user.press(KeyCode::A, {.ctrl = true, .alt = true});  // AltGr
    user.type("ą");
    EXPECT_EQ(text, "ąone two ");
}

TEST_F(TextField, ArrowsAndPointerFollowArabic) {
    show();
    user.type("كتبَ");
    user.press(KeyCode::Backspace);
    EXPECT_EQ(text, "كتب");
    user.press(KeyCode::Right);
    user.type("ا");
    EXPECT_EQ(text, "كتاب");

    const Vec2 right_of_the_text = field.rect.centre();
    user.drag(right_of_the_text, {-10, right_of_the_text.y});
    user.press(KeyCode::Right, SHIFT);
    user.press(KeyCode::C, CTRL);
    EXPECT_EQ(user.window.clipboard, "كتا");
}

TEST_F(TextField, SubmitsEachLineOfABurstAndKeepsTheKeyboard) {
    show();
    user.send(
        {CharacterTyped{'a'}, KeyChanged{KeyCode::Enter, true}, CharacterTyped{'b'}, KeyChanged{KeyCode::Enter, true}});
    EXPECT_THAT(submitted, testing::ElementsAre("a", "b"));
    user.press(KeyCode::Z, CTRL);
    EXPECT_EQ(text, "");
    user.click(Vec2{400, 400});
    user.type("c");
    EXPECT_EQ(text, "");
}

TEST_F(TextField, PastesWithinItsLimits) {
    show({.max_length = 6});
    user.window.clipboard = "é\r\nb\x01\r\n";
    for (int i = 0; i < 3; ++i) user.press(KeyCode::V, CTRL);
    EXPECT_EQ(text, "é bé b");
}

TEST_F(TextField, MaskedTextIsEditedButNeverCopied) {
    show({.masked = true});
    user.type("aب c");
    user.press(KeyCode::Home);
    user.press(KeyCode::Right);
    user.press(KeyCode::Delete);
    EXPECT_EQ(text, "a c");
    user.press(KeyCode::A, CTRL);
    user.press(KeyCode::C, CTRL);
    user.press(KeyCode::X, CTRL);
    EXPECT_EQ(user.window.clipboard, "");
}

TEST_F(TextField, SeveralLinesGrowToTheirLimit) {
    show({.rows = 2, .max_rows = 3, .enter_submits = true});
    std::vector<float> heights;
    for (const auto* line : {"a", "b", "c"}) {
        user.type(line);
        user.press(KeyCode::Enter, SHIFT);
        heights.push_back(field.rect.height());
    }
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_EQ(heights[1], heights[2]);
    user.press(KeyCode::Up);
    user.press(KeyCode::End);
    user.type("!");
    user.press(KeyCode::Enter);
    EXPECT_THAT(submitted, testing::ElementsAre("a\nb\nc!\n"));
}

TEST_F(TextField, OutputIsOnlyReadAndMayShrinkUnderItsSelection) {
    text = "line one\nline two";
    user.show([&](Ui& ui) { field = output_view(ui, "output", text, 3, 3); });
    user.click(field.rect);
    user.press(KeyCode::A, CTRL);
    user.press(KeyCode::Delete);
    user.type("x");
    EXPECT_EQ(text, "line one\nline two");
    text = "é";
    user.press(KeyCode::C, CTRL);
    EXPECT_EQ(user.window.clipboard, "é");
}

TEST_F(TextField, CaretStopsBlinkingSoThatTheWindowSleeps) {
    show();
    EXPECT_NE(user.next_frame, NEVER);
    user.pass(10s);
    EXPECT_EQ(user.next_frame, NEVER);
}

}  // namespace
}  // namespace tulm::ui
