// Questions that stay open until a test answers them.
#pragma once

#include <string>

#include "base/channel.h"
#include "platform/question_box.h"

namespace tulm::fakes {

struct QuestionBoxes {
    Channel<std::string> shown;
    Channel<bool> answers;
};

[[nodiscard]] QuestionBoxes& question_boxes();

}  // namespace tulm::fakes
