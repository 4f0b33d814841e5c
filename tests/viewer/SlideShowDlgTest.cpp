/*
 * Checks that the slide show settings dialog opens on the seconds, transitions, loop and
 * background colour held in a `CEnvManager`. OK and Play write all four settings back and close
 * with their own result codes, while Cancel writes nothing. A time that cannot be read shows a
 * message, keeps the dialog open and leaves the stored seconds as they were.
 */
#include "viewer/slideshow/SlideShowDlg.h"

#include "appcore/EnvManager.h"
#include "platform/docking/KitColorButton.h"
#include "platform/framework/DataExchange.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using D = CSlideShowDlg;

// Shortens `FindDlgItem` lookups in the dialog to a control type and an id.
template <class Control>
Control* Item(const QWidget* dialog, int id)
{
    return FindDlgItem<Control>(dialog, id);
}

// Builds settings with only the four slide show fields set, so that the expected and actual
// settings are compared field by field.
CEnvManager Settings(BOOL transitions, BOOL loop, COLORREF background, DWORD seconds)
{
    CEnvManager env;
    env.m_bSlideTransitions = transitions;
    env.m_bSlideLoop = loop;
    env.m_crSlideBackground = background;
    env.m_nSlideSeconds = seconds;
    return env;
}

TEST(SlideShowDlgTest, OpensOnTheStoredSettings)
{
    struct Case {
        CEnvManager env;
        const char* seconds;
    };
    // The cases cover zero seconds, a large value shown as typed, and every combination of the two
    // boxes.
    const Case cases[] = {
        {Settings(1, 1, 0, 1), "1"},
        {Settings(0, 1, RGB(10, 20, 30), 7), "7"},
        {Settings(1, 0, RGB(255, 255, 255), 0), "0"},
        {Settings(0, 0, RGB(1, 2, 3), 2000000), "2000000"},
    };
    // Each case is copied because the dialog takes a non-const pointer to its settings and `cases`
    // is const.
    for (Case c : cases) {
        CSlideShowDlg dialog(nullptr, &c.env);
        EXPECT_EQ(Item<QLineEdit>(&dialog, D::IDC_SECONDS)->text(), QString::fromLatin1(c.seconds));
        EXPECT_EQ(Item<QCheckBox>(&dialog, D::IDC_TRANSITIONS)->isChecked(), c.env.m_bSlideTransitions != 0);
        EXPECT_EQ(Item<QCheckBox>(&dialog, D::IDC_LOOP)->isChecked(), c.env.m_bSlideLoop != 0);
        auto* colour = Item<CKitColorButton>(&dialog, D::IDC_BACKGROUND);
        EXPECT_EQ(colour->GetColor(), c.env.m_crSlideBackground);
        EXPECT_EQ(colour->GetColumnsNumber(), 10);
        // Play is the default button, so Enter starts the show.
        EXPECT_TRUE(Item<QPushButton>(&dialog, D::IDC_PLAY)->isDefault());
    }
}

// OK and Play store the four settings and end with their own codes; Cancel stores nothing.
TEST(SlideShowDlgTest, OkAndPlayStoreTheSettingsCancelDoesNot)
{
    struct Case {
        int button;
        int result;
        bool stored;
    };
    // Each button's id is also the result the dialog must end with.
    const Case cases[] = {{D::IDOK, D::IDOK, true}, {D::IDC_PLAY, D::IDC_PLAY, true}, {D::IDCANCEL, D::IDCANCEL, false}};
    for (const Case& c : cases) {
        CEnvManager env = Settings(1, 1, 0, 1);
        CSlideShowDlg dialog(nullptr, &env);
        Item<QLineEdit>(&dialog, D::IDC_SECONDS)->setText(QStringLiteral("12"));
        Item<QCheckBox>(&dialog, D::IDC_TRANSITIONS)->setChecked(false);
        Item<QCheckBox>(&dialog, D::IDC_LOOP)->setChecked(false);
        // The colour is set on the dialog's button member directly and must still be stored on OK
        // or Play.
        dialog.m_wndBackground->SetColor(RGB(200, 100, 50));
        Item<QPushButton>(&dialog, c.button)->click();
        EXPECT_EQ(dialog.result(), c.result) << c.button;
        // Stored cases expect the edited values; Cancel expects the original settings untouched.
        const CEnvManager expected = c.stored ? Settings(0, 0, RGB(200, 100, 50), 12) : Settings(1, 1, 0, 1);
        EXPECT_EQ(env.m_nSlideSeconds, expected.m_nSlideSeconds) << c.button;
        EXPECT_EQ(env.m_bSlideTransitions, expected.m_bSlideTransitions) << c.button;
        EXPECT_EQ(env.m_bSlideLoop, expected.m_bSlideLoop) << c.button;
        EXPECT_EQ(env.m_crSlideBackground, expected.m_crSlideBackground) << c.button;
    }
}

TEST(SlideShowDlgTest, UnreadableTimeKeepsTheDialogOpenAndTheSettings)
{
    // An empty field and a negative number are both unreadable times.
    for (const char* text : {"", "-1"}) {
        CEnvManager env = Settings(1, 1, 0, 5);
        CSlideShowDlg dialog(nullptr, &env);
        dialog.show();
        Item<QLineEdit>(&dialog, D::IDC_SECONDS)->setText(QString::fromLatin1(text));
        QString message;
        // The click runs the message box's modal loop and does not return until it closes, so a
        // timer fires every 10 ms inside that loop, records the text of any active message box,
        // and accepts it.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answer.stop();
                message = box->text();
                box->accept();
            }
        });
        answer.start(10);
        Item<QPushButton>(&dialog, D::IDC_PLAY)->click();
        // A non-empty message proves the box appeared.
        EXPECT_FALSE(message.isEmpty()) << text;
        EXPECT_TRUE(dialog.isVisible()) << text;
        // The stored 5 seconds must survive the refused Play.
        EXPECT_EQ(env.m_nSlideSeconds, 5u) << text;
    }
}

} // namespace
