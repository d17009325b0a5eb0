// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TMaskEdit.h"

#include "support/Doubles.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace quorlane {
namespace {

// The field in a window beside another control to move the focus to.
class MaskEditTest : public ::testing::Test {
protected:
    MaskEditTest()
    {
        auto *layout = new QVBoxLayout(&window);
        // The field has twelve positions and reports to `errors`. Its parent is `window`, which
        // deletes it.
        field = new TMaskEdit(12, errors, &window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // The window must be active for focus changes, and the focus-out checks they trigger, to
        // happen. The test fails if the window never becomes active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::TabFocusReason);
        // The caret is put on position 0 so that typing starts at the first position.
        field->setCursorPosition(0);
    }

    void Type(const QString &text)
    {
        for (const QChar c : text) {
            // Each character is sent as a press with key code 0 and only its text, so the field
            // takes it as typed text rather than as a named key. No release event is sent.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // QTest::keyClick sends both the press and the release, for keys such as Delete, Escape
        // and Return.
        QTest::keyClick(field, key, modifiers);
    }

    // `errors` is declared before `window`, so it is destroyed after the window and after the
    // field the window owns.
    test::RecordingErrorDisplay errors;
    QWidget window;
    TMaskEdit *field = nullptr;
    QLineEdit *other = nullptr;
};

// This is the message raised when an edited field still has empty positions.
const std::string kIncomplete = "Invalid input value.  Use escape key to abandon changes.";

TEST_F(MaskEditTest, StartsAsTwelveEmptyPositionsShownAsBlanks)
{
    // FieldText gives an empty position as a space, while the display shows it as an underscore.
    EXPECT_EQ(field->FieldText(), QString(12, u' '));
    EXPECT_EQ(field->displayText(), QString(12, u'_'));
}

TEST_F(MaskEditTest, TypedLettersBecomeUpperCaseAndOtherCharactersAreRefused)
{
    Type(QStringLiteral("ab-c d!1\u00e9z"));
    // Seven characters are taken ("ABCD1ÉZ", é upper-cased to É); "-", " " and "!" are refused
    // without using a position. The remaining 5 positions stay empty.
    EXPECT_EQ(field->FieldText(), QStringLiteral("ABCD1\u00c9Z     "));
}

TEST_F(MaskEditTest, ReadsTwelveCharactersWithEmptyPositionsAsSpaces)
{
    Type(QStringLiteral("ABC"));
    EXPECT_EQ(field->FieldText(), QStringLiteral("ABC         "));
    EXPECT_EQ(field->FieldText().size(), 12);
}

TEST_F(MaskEditTest, TypingReplacesThePositionAtTheCaret)
{
    field->SetFieldText(QStringLiteral("0123456789AB"));
    field->setCursorPosition(4);
    Type(QStringLiteral("ff"));
    // Typing overwrites: the "45" at positions 4 and 5 becomes "FF", and the length stays 12.
    EXPECT_EQ(field->FieldText(), QStringLiteral("0123FF6789AB"));
}

TEST_F(MaskEditTest, DeleteAndBackspaceEmptyPositionsWithoutShifting)
{
    field->SetFieldText(QStringLiteral("0123456789AB"));
    field->setCursorPosition(2);
    Key(Qt::Key_Delete);
    // Delete at 2 empties position 2. Backspace at 6 empties position 5. Deleting the selection
    // 8–10 empties '8', '9' and 'A'. Nothing shifts left.
    EXPECT_EQ(field->FieldText(), QStringLiteral("01 3456789AB"));
    field->setCursorPosition(6);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(field->FieldText(), QStringLiteral("01 34 6789AB"));
    field->setSelection(8, 3);
    Key(Qt::Key_Delete);
    EXPECT_EQ(field->FieldText(), QStringLiteral("01 34 67   B"));
}

// Empty positions in the middle stay where they are, whatever edits the rest.
TEST_F(MaskEditTest, EmptyPositionsInTheMiddleKeepTheirPlaceThroughEveryEdit)
{
    struct Case {
        const char *name;
        std::function<void()> edit;
        QString expected;
    };
    // Position 2 of the starting text is empty. Each case checks that this gap stays where it is.
    const QString start = QStringLiteral("AB CDEFGHIJK");
    const Case cases[] = {
        {"set", [] {}, QStringLiteral("AB CDEFGHIJK")},
        {"set a short text", [&] { field->SetFieldText(QStringLiteral("A C")); }, QStringLiteral("A C         ")},
        {"escape",
         [&] {
             field->setCursorPosition(0);
             Type(QStringLiteral("Z"));
             Key(Qt::Key_Escape);
         },
         QStringLiteral("AB CDEFGHIJK")},
        {"cut",
         [&] {
             field->setSelection(4, 2);
             // Cutting positions 4 and 5 (D and E) leaves two empty positions there: "AB C
             // FGHIJK".
             field->cut();
         },
         QStringLiteral("AB C  FGHIJK")},
        {"delete",
         [&] {
             field->setCursorPosition(5);
             Key(Qt::Key_Delete);
         },
         QStringLiteral("AB CD FGHIJK")},
        {"backspace",
         [&] {
             field->setCursorPosition(6);
             Key(Qt::Key_Backspace);
         },
         QStringLiteral("AB CD FGHIJK")},
        {"typing over a selection",
         [&] {
             field->setSelection(4, 3);
             // "X" replaces position 4, and the rest of the selection (positions 5 and 6) is
             // emptied rather than closed up.
             Type(QStringLiteral("X"));
         },
         QStringLiteral("AB CX  GHIJK")},
    };
    for (const Case &c : cases) {
        // Each case starts again from `start` via a program set, which is also what Escape falls
        // back to in the escape case.
        field->SetFieldText(start);
        c.edit();
        EXPECT_EQ(field->FieldText().toStdString(), c.expected.toStdString()) << c.name;
        EXPECT_EQ(field->FieldText().size(), 12) << c.name;
    }
}

TEST_F(MaskEditTest, PasteFillsFromTheCaretAndDropsTheOverflow)
{
    field->SetFieldText(QStringLiteral("000000000000"));
    field->setCursorPosition(8);
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdefgh"));
    field->paste();
    // Paste fills from the caret: positions 8–11 take "ABCD", upper-cased, and "efgh" is dropped.
    EXPECT_EQ(field->FieldText(), QStringLiteral("00000000ABCD"));
}

TEST_F(MaskEditTest, ProgramSetKeepsTheFirstTwelveCharactersAndRunsNoTest)
{
    field->SetFieldText(QStringLiteral("7FCE43AEEC79B5B"));
    // The 15-character text is cut to its first 12 characters, and a 3-character text is padded
    // with spaces.
    EXPECT_EQ(field->FieldText(), QStringLiteral("7FCE43AEEC79"));
    field->SetFieldText(QStringLiteral("ABC"));
    EXPECT_EQ(field->FieldText(), QStringLiteral("ABC         "));
    other->setFocus(Qt::TabFocusReason);
    // The short wait lets any focus-out check run. Because a program set is not an edit, no error
    // is expected.
    QTest::qWait(20);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(errors.All().empty());
}

TEST_F(MaskEditTest, EscapeRestoresTheTextOfTheLastFocusIn)
{
    field->SetFieldText(QStringLiteral("0123456789AB"));
    other->setFocus(Qt::TabFocusReason);
    field->setFocus(Qt::TabFocusReason);
    field->setCursorPosition(0);
    Type(QStringLiteral("FF"));
    field->setCursorPosition(5);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Escape);
    EXPECT_EQ(field->FieldText(), QStringLiteral("0123456789AB"));
    // Escape brings back the text the field had when it last gained focus, and clears Modified,
    // even after typing and a delete.
    EXPECT_FALSE(field->Modified());
}

TEST_F(MaskEditTest, EscapeRestoresTheTextOfTheLastProgramSet)
{
    Type(QStringLiteral("1234"));
    field->SetFieldText(QStringLiteral("AAAAAAAAAAAA"));
    field->setCursorPosition(0);
    Type(QStringLiteral("BB"));
    Key(Qt::Key_Escape);
    // Escape goes back to the last program set, not to the "1234" typed before it or to the
    // initial blanks.
    EXPECT_EQ(field->FieldText(), QStringLiteral("AAAAAAAAAAAA"));
}

TEST_F(MaskEditTest, EnterInAnIncompleteEditedFieldRaisesAndPutsTheCaretOnTheFirstEmptyPosition)
{
    Type(QStringLiteral("ABC"));
    Key(Qt::Key_Return);
    EXPECT_EQ(errors.shown, std::vector<std::string>{kIncomplete});
    // After "ABC", positions 3–11 are empty, so Return raises one error and puts the caret on
    // position 3, the first empty one.
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(MaskEditTest, LeavingAnIncompleteEditedFieldRaisesAndTakesTheFocusBack)
{
    field->SetFieldText(QStringLiteral("0123456789AB"));
    field->setCursorPosition(7);
    Key(Qt::Key_Delete);
    other->setFocus(Qt::TabFocusReason);
    // The error comes only after the focus change has been processed, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.shown.empty(); }));
    EXPECT_EQ(errors.shown, std::vector<std::string>{kIncomplete});
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 7);
    // Taking the focus back did not renew the text Escape restores.
    Key(Qt::Key_Escape);
    // Taking the focus back does not count as a new focus-in for Escape, which still restores the
    // text from before the delete.
    EXPECT_EQ(field->FieldText(), QStringLiteral("0123456789AB"));
}

TEST_F(MaskEditTest, CompleteOrUneditedFieldsPassWhateverTheirCharacters)
{
    // 'G' is not a hex digit, yet a field with every position filled passes the check on Return
    // and on losing focus.
    Type(QStringLiteral("GGGGGGGGGGGG")); // complete, though no XID
    Key(Qt::Key_Return);
    other->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_TRUE(errors.All().empty());
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(MaskEditTest, ProgramSetWhileEditingReplacesTheTextWithoutTheTest)
{
    Type(QStringLiteral("AB"));
    // The program set replaces the partly typed text with a complete one. Leaving afterwards
    // raises nothing, and the new text stays.
    field->SetFieldText(QStringLiteral("0123456789AB")); // the generate button does this, keeping the focus
    other->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_TRUE(errors.All().empty());
    EXPECT_EQ(field->FieldText(), QStringLiteral("0123456789AB"));
}

} // namespace
} // namespace quorlane
