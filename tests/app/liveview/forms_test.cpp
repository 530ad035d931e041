// Every form the program registers, loaded offscreen with the delivered UI
// texts: no label, caption or button cuts its text, and every control name
// the program looks up is a control of its form (or of a form that is not
// built yet, listed here).

#include "app/workforms/workforms.h"
#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app/core/session_state.h"
#include "app/liveview/liveview_forms.h"
#include "app/settings/settings_forms.h"
#include "app_core_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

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

// What of `control`'s text does not fit its rectangle; empty when it fits.
std::string clipping(const QWidget& control)
{
    const QFontMetrics metrics(control.font());
    const QStyle* style = control.style();
    auto report = [&](const QString& text, QSize needed, QSize room) {
        if (needed.width() <= room.width() && needed.height() <= room.height())
            return std::string();
        return "\"" + text.toStdString() + "\" needs " + std::to_string(needed.width()) + "x"
            + std::to_string(needed.height()) + " px, has " + std::to_string(room.width()) + "x"
            + std::to_string(room.height());
    };
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        const QString text = label->text();
        if (text.isEmpty())
            return {};
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
        return report(text, needed.size(), room.size());
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        const QString text = plain(group->title());
        if (text.isEmpty())
            return {};
        return report(text, {metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth(), metrics.height()},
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
        return report(text, {metrics.horizontalAdvance(text) + extra, metrics.height()}, control.size());
    }
    return {};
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
            if (const std::string cut = clipping(*control); !cut.empty())
                clipped.push_back(name.toStdString() + "." + control->objectName().toStdString() + ": " + cut);
        }
        forms::unload(name);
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
