// The direction overrides of the radio buttons, and the controls that do nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>

#include "ui/mainwindow/formfixture.h"

namespace steptrace::ui::test {
namespace {

using OverrideTest = FormFixture;

// Compares each record, rows and columns counted from 1, with a default-constructed Record and
// stops at the first that differs.
bool tableIsUntouched(const RecordTable& table) {
    for (std::int32_t row = 1; row <= Position::kRows; ++row) {
        for (std::int32_t col = 1; col <= Position::kRecordCols; ++col) {
            if (!(*table.find({row, col}) == Record{})) return false;
        }
    }
    return true;
}

// The order 1, 3, 2, 4 makes each click select a button that was not selected before it. Clicking
// an already selected button does nothing, so such a click would prove nothing here.
TEST_F(OverrideTest, BeforeAnyLoadNoRecordChanges) {
    for (QRadioButton* radio :
         {form.RadioButton1, form.RadioButton3, form.RadioButton2, form.RadioButton4}) {
        radio->click();
    }
    EXPECT_TRUE(tableIsUntouched(machine.plot.table));
    EXPECT_TRUE(errorBoxes.empty());
}

// A loaded record with the given direction bits.
Record loaded(std::int32_t Xdir, std::int32_t Ydir) {
    Record record;
    record.Xdir = Xdir;
    record.Ydir = Ydir;
    // Not part of the direction: the test checks that an override leaves this count at 5.
    record.Xsteps = 5;
    return record;
}

struct OverrideCase {
    const char* radio;
    Record before;
    std::int32_t Xdir;  // expected afterwards
    std::int32_t Ydir;
};

// A fresh form for each case, so the one click is the first and no earlier selection can swallow
// it.
class OverrideAtCursorTest : public FormFixture,
                             public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(OverrideAtCursorTest, ChangesOneDirectionOfTheRecordAtTheCursor) {
    RecordTable& table = machine.plot.table;
    table.cursor = {1, 2};
    *table.atCursor() = GetParam().before;
    // A copy, not a reference: the comparison at the end needs the value from before the click.
    const Record neighbour = *table.find({1, 1});
    form.findChild<QRadioButton*>(QString::fromLatin1(GetParam().radio))->click();
    EXPECT_EQ(table.atCursor()->Xdir, GetParam().Xdir);
    EXPECT_EQ(table.atCursor()->Ydir, GetParam().Ydir);
    EXPECT_EQ(table.atCursor()->Xsteps, GetParam().before.Xsteps);
    EXPECT_EQ(*table.find({1, 1}), neighbour);
}

// Each case starts with the bit opposite to what its button sets, so a click without effect fails.
// RadioButton2 on (2, 8) clears the 2 in Xdir and must keep the 8 in Ydir.
INSTANTIATE_TEST_SUITE_P(Buttons, OverrideAtCursorTest,
                         ::testing::Values(OverrideCase{"RadioButton1", loaded(0, 0), 2, 0},
                                           OverrideCase{"RadioButton2", loaded(2, 8), 0, 8},
                                           OverrideCase{"RadioButton3", loaded(2, 0), 2, 8},
                                           OverrideCase{"RadioButton4", loaded(2, 8), 2, 0}),
                         [](const auto& info) { return std::string(info.param.radio); });

TEST_F(OverrideTest, ClickingTheSelectedButtonAgainDoesNothing) {
    RecordTable& table = machine.plot.table;
    table.cursor = {1, 1};
    form.RadioButton1->click();
    ASSERT_EQ(table.atCursor()->Xdir, 2);
    // Undone behind the form's back: a repeated override would show as 2 again.
    table.atCursor()->Xdir = 0;
    form.RadioButton1->click();
    EXPECT_EQ(table.atCursor()->Xdir, 0);
    // Repeating the override needs the other button of the group first.
    form.RadioButton2->click();
    form.RadioButton1->click();
    EXPECT_EQ(table.atCursor()->Xdir, 2);
}

TEST_F(OverrideTest, RunFromFileAndTheSpareEditBoxesDoNothing) {
    machine.settings.activationReset();
    machine.plot.table.cursor = {1, 1};
    // The step count and the log below get recognisable contents, so that clearing or rewriting
    // either would show.
    machine.plot.table.atCursor()->Xsteps = 3;
    machine.plot.direction_log = "0,";
    const Record record = *machine.plot.table.atCursor();

    form.Button2->click();
    for (QLineEdit* edit : {form.Edit3, form.Edit4}) {
        edit->setFocus();
        const std::pair<Qt::Key, const char*> keys[] = {
            {Qt::Key_1, "1"}, {Qt::Key_A, "a"}, {Qt::Key_Return, "\r"}};
        for (const auto& [key, text] : keys) {
            // The edit box inserts the event's text, while Return is recognised by its key, so
            // both are given. Return adds nothing, which leaves "1a".
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
            QApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(edit->text(), QStringLiteral("1a"));
    }

    // The port base and speed factor that activationReset() set must still stand.
    EXPECT_EQ(machine.settings.port_base, 0x378);
    EXPECT_EQ(machine.settings.speed_factor, 1.0);
    EXPECT_EQ(machine.plot.table.cursor, (Position{1, 1}));
    EXPECT_EQ(*machine.plot.table.atCursor(), record);
    EXPECT_EQ(machine.plot.direction_log, "0,");
    EXPECT_EQ(form.Label1->text(), QStringLiteral("0"));
    EXPECT_EQ(form.Label9->text(), QStringLiteral("Label9"));
    EXPECT_TRUE(form.Edit5->text().isEmpty());
    EXPECT_TRUE(form.Edit6->text().isEmpty());
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_TRUE(errorBoxes.empty());
}

}  // namespace
}  // namespace steptrace::ui::test
