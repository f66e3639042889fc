#include "fakes/question_box.h"

namespace tulm {

fakes::QuestionBoxes& fakes::question_boxes() {
    static auto& boxes = *new QuestionBoxes;
    return boxes;
}

bool platform::question_box(std::string_view, std::string_view text) {
    fakes::question_boxes().shown.send(std::string(text));
    return fakes::question_boxes().answers.receive().value_or(false);
}

}  // namespace tulm
