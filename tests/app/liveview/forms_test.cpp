// Every form the program registers, loaded offscreen with the delivered UI
// texts: no label, caption, button, list item or tab cuts its text, nor does
// a label with a text the program sets at run time (the camera model texts);
// no dialog ends in an empty strip below its buttons or puts a frame under
// them; and every control name the program looks up is a control of its
// form (or of a form that is not built yet, listed here).

#include "app/workforms/workforms.h"
#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app/core/session_state.h"
#include "app/liveview/liveview_forms.h"
#include "app/recording/frmVideo_Playback.h"
#include "app/settings/settings_forms.h"
#include "app/core/start_up.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app_core_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTab>
#include <QTabBar>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace forms = app::core::forms;

// The forms that controls are looked up on but that the program does not
// build yet; looking their controls up finds nothing until they are.
const std::set<std::string> kFormsNotBuiltYet = {};

class EveryForm : public apptest::AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        // Loading a form runs no timer of its own here (the splash would
        // hand over to the main window at its first tick).
        app::core::FormTimer::holdAll(true);
        app::core::SessionState& s = app::core::session();
        s.AppPath = home;
        s.SettingsIni = home / "Lumo.ini";
        s.LocalizeFile = apptest::deliveredUiTextFile();
        fs::current_path(home);
        app::workforms::registerWorkForms();
        app::liveview::registerLiveviewForms();
        app::settings::registerSettingsForms();
        app::recording::registerRecordingForms();
    }

    void TearDown() override
    {
        AppCoreTest::TearDown();
        app::core::FormTimer::holdAll(false);
    }
};

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

std::string notFitting(const QString& text, QSize needed, QSize room)
{
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return "\"" + text.toStdString() + "\" needs " + std::to_string(needed.width()) + "x"
        + std::to_string(needed.height()) + " px, has " + std::to_string(room.width()) + "x"
        + std::to_string(room.height());
}

// What of `control`'s own text does not fit its rectangle; empty when it fits.
std::string clipping(const QWidget& control)
{
    const QFontMetrics metrics(control.font());
    const QStyle* style = control.style();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        const QString text = label->text();
        if (text.isEmpty())
            return {};
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
        return notFitting(text, needed.size(), room.size());
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        const QString text = plain(group->title());
        if (text.isEmpty())
            return {};
        return notFitting(text, {metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth(), metrics.height()},
                          control.size());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        const QString text = plain(button->text());
        if (text.isEmpty())
            return {};
        int extra = 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &control);
        if (qobject_cast<const QCheckBox*>(&control) || qobject_cast<const QRadioButton*>(&control))
            extra = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &control)
                + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &control);
        return notFitting(text, {metrics.horizontalAdvance(text) + extra, metrics.height()}, control.size());
    }
    return {};
}

// What of the texts `control` holds does not fit: its own text, each item
// of a drop-down list (in the list's text field) and each tab caption (the
// tabs side by side within the bar, none shortened).
std::vector<std::string> clippings(const QWidget& control)
{
    std::vector<std::string> cut;
    if (std::string own = clipping(control); !own.empty())
        cut.push_back(std::move(own));
    // The folder lists show the machine's mounted folders, not texts of the
    // program.
    const auto* list = qobject_cast<const QComboBox*>(&control);
    if (list && list->objectName() != QLatin1String("drvRec")) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, list);
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < list->count(); ++i) {
            const QString item = list->itemText(i);
            if (std::string c = notFitting(item, {metrics.horizontalAdvance(item), metrics.height()}, field.size());
                !c.empty())
                cut.push_back("item " + std::to_string(i) + " " + c);
        }
    }
    if (const auto* tabs = qobject_cast<const QTabBar*>(&control)) {
        const QFontMetrics metrics(tabs->font());
        for (int i = 0; i < tabs->count(); ++i) {
            const QString text = plain(tabs->tabText(i));
            QStyleOptionTab option;
            option.initFrom(tabs);
            option.shape = tabs->shape();
            option.text = tabs->tabText(i);
            option.rect = tabs->tabRect(i);
            // The part of the caption's room that lies within the bar.
            QRect room = tabs->style()->subElementRect(QStyle::SE_TabBarTabText, &option, tabs);
            room.setRight(std::min(room.right(), tabs->rect().right()));
            if (std::string c = notFitting(text, {metrics.horizontalAdvance(text), metrics.height()}, room.size());
                !c.empty())
                cut.push_back("tab " + std::to_string(i) + " " + c);
        }
    }
    return cut;
}

TEST_F(EveryForm, NoDeliveredTextIsCutByItsControl)
{
    const QStringList names = forms::registeredNames();
    ASSERT_GE(names.size(), 10) << "the program's forms are registered";
    std::vector<std::string> clipped;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QWidget* form = forms::get(name);
        ASSERT_NE(form, nullptr);
        form->ensurePolished();
        for (const QWidget* control : form->findChildren<QWidget*>()) {
            control->ensurePolished();
            for (const std::string& cut : clippings(*control))
                clipped.push_back(name.toStdString() + "." + control->objectName().toStdString() + ": " + cut);
        }
        forms::unload(name);
    }
    EXPECT_EQ(clipped, std::vector<std::string>{});
}

TEST_F(EveryForm, NoDialogEndsInAnEmptyStripOrFramesItsButtons)
{
    // The window's title bar and borders as the program takes them: a form
    // sized from its outer size keeps them off its inside.
    app::core::takeScreenMetrics(app::core::session());
    const int widestStrip = app::core::twipsToPixelsY(240);
    std::vector<std::string> found;
    for (const QString& name : forms::registeredNames()) {
        QWidget* form = forms::get(name);
        ASSERT_NE(form, nullptr) << name.toStdString();
        std::vector<const QWidget*> shown;
        for (const QWidget* control : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control->isVisibleTo(form))
                shown.push_back(control);
        const auto isButton = [](const QWidget* c) {
            const QString n = c->objectName();
            return qobject_cast<const QPushButton*>(c) && (n == "cmdOk" || n == "cmd_Ok" || n == "cmdCancel");
        };
        std::vector<std::string> faults;
        // The dialogs, whose last row holds their OK or Cancel button.
        if (std::any_of(shown.begin(), shown.end(), isButton)) {
            int lowest = 0;
            for (const QWidget* control : shown)
                lowest = std::max(lowest, control->geometry().bottom() + 1);
            if (form->height() - lowest > widestStrip)
                faults.push_back(std::to_string(form->height() - lowest) + " px empty below the lowest control");
            for (const QWidget* button : shown)
                for (const QWidget* frame : shown)
                    if (isButton(button) && qobject_cast<const QGroupBox*>(frame)
                        && frame->geometry().intersects(button->geometry()))
                        faults.push_back(frame->objectName().toStdString() + " under " + button->objectName().toStdString());
            // Nor does a frame end in an empty row (720 twips, the rows' pitch
            // in the picture dialogs) below its rows.
            const int widestRowStrip = app::core::twipsToPixelsY(720);
            for (const QWidget* frame : shown) {
                if (!qobject_cast<const QGroupBox*>(frame))
                    continue;
                int lowestRow = 0;
                for (const QWidget* row : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (row->isVisibleTo(form))
                        lowestRow = std::max(lowestRow, row->geometry().bottom() + 1);
                if (lowestRow > 0 && frame->height() - lowestRow > widestRowStrip)
                    faults.push_back(std::to_string(frame->height() - lowestRow) + " px empty in "
                                     + frame->objectName().toStdString() + " below its lowest row");
            }
        }
        for (const std::string& fault : faults)
            found.push_back(name.toStdString() + ": " + fault);
        forms::unload(name);
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}

TEST_F(EveryForm, NoTextSetAtRunTimeIsCutByItsLabel)
{
    // The labels that show a delivered text chosen at run time, with every
    // text they may show.
    struct Shown {
        const char* form;
        const char* label;
        const char* section;
        std::vector<int> keys;
    };
    const std::vector<int> models = {6, 7, 8, 9, 10, 11, 12};
    const Shown shown[] = {
        {"frmFile_New_Confirm", "lblCamType", "PROP_A", models},
        {"frmFile_New_Confirm_P8", "lblCamType", "PROP_A", models},
        {"frmFile_New_Confirm", "lblCamType", "FILE_NEW_A", {3}},
        {"frmFile_New_Confirm_P8", "lblCamType", "FILE_NEW_A", {3}},
        {"frmProp", "Label3", "PROP_A", models},
    };
    std::vector<std::string> clipped;
    for (const Shown& entry : shown) {
        QWidget* form = forms::get(QLatin1String(entry.form));
        ASSERT_NE(form, nullptr) << entry.form;
        auto* label = form->findChild<QLabel*>(QLatin1String(entry.label));
        ASSERT_NE(label, nullptr) << entry.form << "." << entry.label;
        form->ensurePolished();
        for (const int key : entry.keys) {
            label->setText(app::core::GetLangText(QLatin1String(entry.section), QString::number(key)));
            if (const std::string cut = clipping(*label); !cut.empty())
                clipped.push_back(std::string(entry.form) + "." + entry.label + ": " + cut);
        }
        forms::unload(QLatin1String(entry.form));
    }
    EXPECT_EQ(clipped, std::vector<std::string>{});
}

TEST_F(EveryForm, EveryControlNameLookedUpIsAControlOfItsForm)
{
    const QStringList registered = forms::registeredNames();
    std::vector<std::string> missing;
    std::map<std::string, std::vector<std::string>> notBuilt;
    for (const app::core::LookedUpName& entry : app::core::kLookedUpNames) {
        const QString formName = QLatin1String(entry.form);
        const QString control = QLatin1String(entry.control);
        if (!registered.contains(formName)) {
            notBuilt[entry.form].push_back(entry.control);
            continue;
        }
        QWidget* form = forms::get(formName);
        ASSERT_NE(form, nullptr) << entry.form;
        // A single control, or the elements "name(index)" of a control array.
        const bool found = form->findChild<QObject*>(control) != nullptr
            || form->findChild<QObject*>(control + QLatin1String("(0)")) != nullptr;
        if (!found)
            missing.push_back(std::string(entry.form) + "." + entry.control);
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
    std::set<std::string> formsNotBuilt;
    for (const auto& [form, controls] : notBuilt) {
        formsNotBuilt.insert(form);
        std::string list;
        for (const std::string& c : controls)
            list += " " + c;
        std::printf("looked up on %s, a form not built yet:%s\n", form.c_str(), list.c_str());
    }
    EXPECT_EQ(formsNotBuilt, kFormsNotBuiltYet) << "a form that is built now leaves this list";
}

TEST_F(EveryForm, AWrongControlNameIsReported)
{
    std::vector<std::pair<QString, QString>> reported;
    app::core::setMissingControlHandler(
        [&](const QString& form, const QString& control) { reported.emplace_back(form, control); });
    QWidget* big = forms::get(QLatin1String(app::core::kBigPanel));
    ASSERT_NE(big, nullptr);
    EXPECT_NE(app::core::formControl<QLabel>(big, "lblCamStatus"), nullptr);
    EXPECT_TRUE(reported.empty());
    // A name of another form, asked of this one.
    EXPECT_EQ(app::core::formControl<QWidget>(big, "txtZoom"), nullptr);
    EXPECT_EQ(app::core::formControl<QWidget>("frmSet_PosTbl", "VScrollZoom"), nullptr) << "not loaded: quiet";
    app::core::setMissingControlHandler({});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, QLatin1String(app::core::kBigPanel));
    EXPECT_EQ(reported[0].second, QStringLiteral("txtZoom"));
}

}  // namespace
