// A window on its own machine, with the open-file dialog and the error box answered by the
// test instead of a modal loop.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "motion/machine.h"
#include "ui/errorbox.h"
#include "ui/tform1.h"
#include "uitestsupport.h"

namespace steptrace::ui::test {

class FormFixture : public ::testing::Test {
protected:
    FormFixture() {
        form.setPlotFileChooser([this]() -> std::optional<QString> {
            ++dialogsShown;
            if (dialogAnswers.empty()) {
                ADD_FAILURE() << "the open-file dialog was shown without an answer ready";
                return std::nullopt;
            }
            const QString answer = dialogAnswers.takeFirst();
            if (answer.isEmpty()) return std::nullopt;
            return answer;
        });
        form.setErrorBox([this](const ErrorBoxContent& content) { errorBoxes.push_back(content); });
    }

    Machine machine;
    TForm1 form{machine};
    QStringList dialogAnswers;  // an empty name: the operator cancels
    int dialogsShown = 0;
    std::vector<ErrorBoxContent> errorBoxes;
};

}  // namespace steptrace::ui::test
