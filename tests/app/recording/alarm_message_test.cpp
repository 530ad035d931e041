// The alarm message windows on the offscreen platform at 96 DPI: their text
// by kind, their size grown from the wrapped text, their modality, and a
// window that stays as it is while it is open.

#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/recording/frmAlarmMsg.h"
#include "app_core_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

namespace apptest {
namespace {

using app::recording::frmAlarmMsg;

// Pixels of a design length in twips at 96 DPI.
int px(int twips)
{
    // Integer division drops the remainder: 3420 twips give exactly 228 pixels, but 5420 give 361
    // and lose a third of a pixel. Lengths that don't divide by 15 are therefore compared with a
    // tolerance of one pixel.
    return twips / 15;
}

class AlarmMessage : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        app::recording::registerAlarmMessageForms();
        app::core::SessionState& s = app::core::session();
        // Fixed frame values make the outer size predictable: the client width plus 8, and the
        // client height plus 22 + 8 = 30.
        s.CaptionHeight = 22;
        s.FrameWidth = 4;
    }

    // The session must be filled before the form is fetched, because a window takes its text while
    // loading. If the named window is already loaded, it comes back unchanged and the new text
    // stays in the session only. Kind 100 has a text field of its own, and the other field keeps
    // its earlier value.
    static frmAlarmMsg* open(const QString& name, int kind, const QString& text)
    {
        app::core::SessionState& s = app::core::session();
        s.LastAlarmType = static_cast<std::uint8_t>(kind);
        if (kind == 100)
            s.MotionAlarmMsgText = text;
        else
            s.AlarmMessage = text;
        return app::core::forms::get<frmAlarmMsg>(name);
    }

    // Runs pending deferred deletions at once, since no event loop runs between cases. Pointers to
    // an unloaded window must not be used afterwards.
    static void deleteUnloaded() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(AlarmMessage, TheWindowIsAsWideAsDesignedAndGrowsDownwardsWithTheWrappedText)
{
    ASSERT_EQ(app::core::twipsPerPixel().x, 15) << "the offscreen screen has 96 DPI";
    struct Case {
        const char* what;
        QString text;
        QString shown;
    };
    const QString longText = QStringLiteral(
        "Somebody opened the back door of the warehouse while the building was locked for the night; "
        "check the camera picture and call the guard on duty at once");
    // The order matters: the "Door 1" row measures the height of one line, which the long row then
    // compares against.
    const Case cases[] = {
        {"an empty text", "", ""},
        {"one line, its blanks trimmed", "   Door 1   ", "Door 1"},
        {"a long text wraps at word boundaries", longText, longText},
    };
    int oneLine = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmAlarmMsg* window = open("frmAlarmMsg1", 1, c.text);
        ASSERT_NE(window, nullptr);
        const QSize outer = window->outerSize();
        const QRect label = window->Label1->geometry();
        const QRect button = window->Command1->geometry();
        EXPECT_EQ(window->windowTitle(), "ALARM");
        EXPECT_EQ(window->Label1->text(), c.shown);
        EXPECT_EQ(window->Command1->text(), "OK");
        EXPECT_LE(std::abs(outer.width() - px(5420)), 1);
        EXPECT_EQ(outer, QSize(window->width() + 8, window->height() + 22 + 8)) << "outer sizes hold the frame";
        EXPECT_EQ(label.width(), px(3420));
        EXPECT_LE(std::abs(label.left() - px(1000)), 1);
        EXPECT_EQ(label.top(), px(150));
        EXPECT_EQ(outer.height(), label.height() + px(1335));
        EXPECT_LE(std::abs(button.left() - px(2040)), 1);
        EXPECT_EQ(button.size(), QSize(px(1335), px(330)));
        // With a label L pixels high, the outer height is L + 89 and the button starts at L + 33.
        // The label ends at about L + 10, which leaves 23 pixels between them. The button ends at
        // about L + 55, inside a client area of L + 59.
        EXPECT_EQ(outer.height() - button.top(), px(840));
        EXPECT_LE(button.bottom(), window->height()) << "the button lies inside the window";
        EXPECT_LT(label.bottom(), button.top());
        if (c.shown == "Door 1")
            oneLine = label.height();
        if (c.shown == longText) {
            const int lineHeight = window->Label1->fontMetrics().lineSpacing();
            EXPECT_GE(label.height(), oneLine + 2 * lineHeight) << "three lines or more";
            // The first four words must fit on one line, so the height comes from wrapping between
            // words and not from a label that is too narrow.
            EXPECT_LE(window->Label1->fontMetrics().horizontalAdvance(longText.section(' ', 0, 3)), label.width());
        }
        // Without the unload, the next case would get this same window back with its old text.
        app::core::forms::unload("frmAlarmMsg1");
        deleteUnloaded();
    }
}

TEST_F(AlarmMessage, EachWindowShowsTheTextOfItsOwnKindAsPlainText)
{
    struct Case {
        const char* form;
        int lastType;
        QString alarmMessage;
        QString motionText;
        QString shown;
        bool modal;
    };
    // In the fourth and fifth rows the last alarm type doesn't belong to the form, so the text
    // stays empty although both session fields are filled. Those rows also show that modality
    // follows the form name and not the alarm type. The last row expects markup to appear
    // literally.
    const Case cases[] = {
        {"frmAlarmMsg1", 1, "Input 1", "Motion", "Input 1", true},
        {"frmAlarmMsg2", 2, "Input 2", "Motion", "Input 2", true},
        {"frmAlarmMsgMD", 100, "Input 1", "Motion in hall", "Motion in hall", false},
        {"frmAlarmMsg1", 2, "Input 2", "Motion", "", true},
        {"frmAlarmMsgMD", 1, "Input 1", "Motion", "", false},
        {"frmAlarmMsg2", 2, "<b>bold</b> &amp;", "", "<b>bold</b> &amp;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " after alarm type " + std::to_string(c.lastType));
        app::core::SessionState& s = app::core::session();
        s.LastAlarmType = static_cast<std::uint8_t>(c.lastType);
        s.AlarmMessage = c.alarmMessage;
        s.MotionAlarmMsgText = c.motionText;
        auto* window = app::core::forms::get<frmAlarmMsg>(c.form);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Label1->text(), c.shown);
        EXPECT_EQ(window->Label1->textFormat(), Qt::PlainText);
        EXPECT_EQ(window->isModal(), c.modal);
        app::core::forms::unload(c.form);
        deleteUnloaded();
    }
}

TEST_F(AlarmMessage, AnOpenWindowKeepsItsTextUntilOkOrTheCloseBoxUnloadsIt)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*close)(frmAlarmMsg&);
    };
    const Case cases[] = {
        {"OK", [](frmAlarmMsg& w) { w.Command1->click(); }},
        {"the close box", [](frmAlarmMsg& w) { w.close(); }},
        {"Esc", [](frmAlarmMsg& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmAlarmMsg* first = open("frmAlarmMsgMD", 100, "first");
        ASSERT_NE(first, nullptr);
        first->show();
        // A second alarm of the kind finds the window loaded: it stays as it is.
        frmAlarmMsg* again = open("frmAlarmMsgMD", 100, "second alarm with a longer text that wraps onto more lines");
        EXPECT_EQ(again, first);
        EXPECT_EQ(first->Label1->text(), "first");
        c.close(*first);
        // The form counts as unloaded as soon as it closes, before the deferred deletion on the
        // next line has run.
        EXPECT_EQ(app::core::forms::loaded("frmAlarmMsgMD"), nullptr);
        deleteUnloaded();
        frmAlarmMsg* next = open("frmAlarmMsgMD", 100, "third");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Label1->text(), "third") << "each alarm loads the window afresh";
        app::core::forms::unload("frmAlarmMsgMD");
        deleteUnloaded();
    }
}

}  // namespace
}  // namespace apptest
