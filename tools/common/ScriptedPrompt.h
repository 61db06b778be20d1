#pragma once

// The tools' prompt for tests: questions (Yes/No boxes) take their answers
// from a script, every other box answers Ok, and every message and every
// folder opened is kept for the test to check. A question past the end of
// the script is answered No, as the terminal prompt answers at the end of
// its input, and marks the run unscripted.

#include "tools/common/Prompt.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace vosk::tools {

class ScriptedPrompt final : public Prompt {
public:
    explicit ScriptedPrompt(std::deque<PromptAnswer> answers = {})
        : m_answers(std::move(answers))
    {
    }

    PromptAnswer show(const PromptMessage& message) override
    {
        shown.push_back(message);
        if (message.buttons == PromptButtons::Ok)
            return PromptAnswer::Ok;
        ++questions;
        if (m_answers.empty()) {
            unscripted = true;
            return PromptAnswer::No;
        }
        const PromptAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void openFolder(const std::string& folder) override { opened.push_back(folder); }

    std::vector<PromptMessage> shown;
    std::vector<std::string> opened;
    int questions = 0;
    bool unscripted = false; // a question came that the script had no answer for

private:
    std::deque<PromptAnswer> m_answers;
};

} // namespace vosk::tools
