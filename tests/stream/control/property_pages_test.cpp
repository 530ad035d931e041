// The four property pages: each field reads and writes its property through
// the control's dispatch table; the tabbed dialog of the properties verb;
// the pages' classes in the class-factory table and the registration.

#include "dialog_script.h"
#include "platform/automation/registration.h"
#include "platform/registry/registry.h"
#include "quimbrel_fixture.h"
#include "stream/control/property_pages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace streamtest {
namespace {

using stream::control::CQuimbrelDitailPropPage;
using stream::control::CQuimbrelLayoutPropPage;
using stream::control::CQuimbrelOtherPropPage;
using stream::control::CQuimbrelPropPage;
using stream::control::PageExchange;
using stream::control::PropertyPage;

// Uses the number instead of the name, so a dispid constant that points at the wrong property is
// caught, even if both properties hold the same kind of value.
Variant getPropertyById(CQuimbrelCtrl& control, std::int32_t dispid)
{
    std::vector<Variant> args;
    Variant result;
    EXPECT_EQ(platform::automation::invoke(control, dispid, MemberKind::PropertyGet, args, result), InvokeError::None);
    return result;
}

void putPropertyById(CQuimbrelCtrl& control, std::int32_t dispid, Variant value)
{
    std::vector<Variant> args{std::move(value)};
    Variant result;
    EXPECT_EQ(platform::automation::invoke(control, dispid, MemberKind::PropertyPut, args, result), InvokeError::None);
}

// A field of a page seen as text, whatever its kind: an edit's text, a
// spin box's value, a list's index.
QString fieldValue(QWidget* field)
{
    // The three widget classes do not derive from each other, so the order of the casts does not
    // matter. A field of another kind yields a text that no row expects, and the comparison fails
    // instead of passing by chance.
    if (auto* edit = dynamic_cast<QLineEdit*>(field))
        return edit->text();
    if (auto* spin = dynamic_cast<QSpinBox*>(field))
        return QString::number(spin->value());
    if (auto* list = dynamic_cast<QComboBox*>(field))
        return QString::number(list->currentIndex());
    return "<unknown field>";
}

// The value goes through the widget's own setter, so its limits apply as they do to an operator's
// input: a spin box clamps to its range. A field of another kind is left alone.
void setFieldValue(QWidget* field, const QString& value)
{
    if (auto* edit = dynamic_cast<QLineEdit*>(field))
        edit->setText(value);
    else if (auto* spin = dynamic_cast<QSpinBox*>(field))
        spin->setValue(value.toInt());
    else if (auto* list = dynamic_cast<QComboBox*>(field))
        list->setCurrentIndex(value.toInt());
}

// One round trip of a field: property to field, then field to property. `loaded` and `shown`
// differ when the field cannot show the value; `entered` and `saved` differ when the property's
// setter tidies or replaces the text.
struct Binding {
    const char* page;    // object name of the page
    const char* field;   // object name of its field
    std::int32_t dispid;
    Variant loaded;      // the property's value before the page loads
    const char* shown;   // what the field shows then
    const char* entered; // what the test enters
    Variant saved;       // the property's value after the page saves
};

TEST_F(QuimbrelTest, EachPageFieldExchangesItsPropertyByDispid)
{
    using stream::control::kDispidAutoPlay;
    using stream::control::kDispidClientHttpPort;
    using stream::control::kDispidClientRtpPort;
    using stream::control::kDispidClientRtspPort;
    using stream::control::kDispidFolderPath;
    using stream::control::kDispidMaxConnectCount;
    using stream::control::kDispidServerIpAddress;
    using stream::control::kDispidServerRtspPort;
    using stream::control::kDispidWindowSize;
    using stream::control::kDispidZoom;
    const Binding bindings[] = {
        {"CQuimbrelPropPage", "txtServerIpAddress", kDispidServerIpAddress, std::string("10.1.2.3"), "10.1.2.3",
         " 10.9.9.9 ", std::string("10.9.9.9")},
        {"CQuimbrelPropPage", "txtServerRtspPort", kDispidServerRtspPort, std::string("7070"), "7070", "9554",
         std::string("9554")},
        {"CQuimbrelDitailPropPage", "txtClientRtspPort", kDispidClientRtspPort, std::string("1554"), "1554", "abc",
         std::string("default")},
        {"CQuimbrelDitailPropPage", "txtClientRtpPort", kDispidClientRtpPort, std::string("6000"), "6000", "0",
         std::string("0")},
        {"CQuimbrelDitailPropPage", "txtClientHttpPort", kDispidClientHttpPort, std::string("8088"), "8088", "8181",
         std::string("8181")},
        {"CQuimbrelDitailPropPage", "spnMaxClient", kDispidMaxConnectCount, std::int32_t{4}, "4", "10",
         std::int32_t{10}},
        {"CQuimbrelDitailPropPage", "spnMaxClient", kDispidMaxConnectCount, std::int32_t{4}, "4", "0",
         std::int32_t{0}},
        {"CQuimbrelLayoutPropPage", "cboWindowSize", kDispidWindowSize, std::int32_t{1}, "1", "0", std::int32_t{0}},
        {"CQuimbrelLayoutPropPage", "cboWindowSize", kDispidWindowSize, std::int32_t{2}, "-1", "1",
         std::int32_t{1}},
        {"CQuimbrelLayoutPropPage", "cboZoom", kDispidZoom, std::int32_t{5}, "5", "4", std::int32_t{4}},
        {"CQuimbrelOtherPropPage", "cboAutoPlay", kDispidAutoPlay, std::int32_t{3}, "3", "0", std::int32_t{0}},
        {"CQuimbrelOtherPropPage", "txtFolderPath", kDispidFolderPath, std::string("/srv/a"), "/srv/a",
         "/srv/b ", std::string("/srv/b")},
    };
    CQuimbrelCtrl& control = makeControl();
    for (const Binding& b : bindings) {
        SCOPED_TRACE(std::string(b.page) + "." + b.field);
        // Each row gets a new page, so a field cannot pass with text left by an earlier row; only
        // the control is shared. The page is made by the entry in propertyPageClasses() with the
        // row's class name, and stays null if there is none.
        std::unique_ptr<PropertyPage> page;
        for (const auto& pageClass : stream::control::propertyPageClasses())
            if (std::string_view(pageClass.className) == b.page)
                page.reset(pageClass.create());
        ASSERT_NE(page, nullptr);
        // Fields are found by object name, so renaming one in a page breaks its row. Asking for
        // plain QWidget lets one lookup serve edits, spin boxes and lists alike.
        auto* field = page->findChild<QWidget*>(QString::fromLatin1(b.field));
        ASSERT_NE(field, nullptr);

        putPropertyById(control, b.dispid, b.loaded);
        // A put reports no error when the value is dropped, so the start value is read back first.
        // Otherwise a refused value would look like a fault of the page's load.
        ASSERT_EQ(getPropertyById(control, b.dispid), b.loaded);
        // Loading must come before the entry: it fills the field from the property and would
        // overwrite what the test enters.
        page->exchange(control, PageExchange::Load);
        EXPECT_EQ(fieldValue(field), b.shown);

        setFieldValue(field, QString::fromLatin1(b.entered));
        page->exchange(control, PageExchange::Save);
        EXPECT_EQ(getPropertyById(control, b.dispid), b.saved);
    }
}

// A list's index is itself the property's value, as the rows above show with Zoom 5 at index 5.
// The order of the entries therefore matters as much as their text: moving "Fit to window" away
// from index 4 would change what a stored 4 means.
TEST_F(QuimbrelTest, PageRangesAndListsMatchTheProperties)
{
    CQuimbrelDitailPropPage ditails;
    EXPECT_EQ(ditails.spnMaxClient->minimum(), 0);
    EXPECT_EQ(ditails.spnMaxClient->maximum(), 10);
    // QSpinBox clamps a value set from code just as it does typed input, so 11 becomes 10 and the
    // page cannot offer a count that the property would refuse.
    ditails.spnMaxClient->setValue(11);
    EXPECT_EQ(ditails.spnMaxClient->value(), 10) << "the up-down stops at 10";

    CQuimbrelLayoutPropPage layout;
    EXPECT_EQ(layout.cboWindowSize->count(), 2);
    EXPECT_EQ(layout.cboWindowSize->itemText(1), "Small");
    const QStringList zooms{"default", "Half size", "Real size", "Double size", "Fit to window", "Custom"};
    ASSERT_EQ(layout.cboZoom->count(), zooms.size());
    for (int i = 0; i < zooms.size(); ++i)
        EXPECT_EQ(layout.cboZoom->itemText(i), zooms[i]);

    CQuimbrelOtherPropPage other;
    const QStringList plays{"Stop", "View", "Capture", "Cast"};
    ASSERT_EQ(other.cboAutoPlay->count(), plays.size());
    for (int i = 0; i < plays.size(); ++i)
        EXPECT_EQ(other.cboAutoPlay->itemText(i), plays[i]);

    // The hidden area fields exchange nothing: the rectangles stay -1.
    CQuimbrelCtrl& control = makeControl();
    for (QSpinBox* area : layout.spnAreas) {
        // The page is never shown here, so isVisible() would be false for every field.
        // isVisibleTo() asks whether the field would appear if the page did, which tells the
        // hidden ones apart.
        EXPECT_FALSE(area->isVisibleTo(&layout));
        area->setValue(55);
    }
    layout.exchange(control, PageExchange::Save);
    // Relies on the dispids from SrcRectX to DestRectHeight being consecutive, with nothing but
    // rectangle members between them.
    for (std::int32_t dispid = stream::control::kDispidSrcRectX; dispid <= stream::control::kDispidDestRectHeight;
         ++dispid)
        EXPECT_EQ(getPropertyById(control, dispid), Variant(std::int32_t{-1}));
}

TEST_F(QuimbrelTest, TheOtherPagesBrowseFillsTheFolderField)
{
    // Has to exist before the click: click() runs the page's handler at once, and the script gives
    // the folder dialog its answer. The prompt is therefore already recorded on the next line.
    DialogScript script;
    script.folderChoice = "/srv/picked";
    CQuimbrelOtherPropPage page;
    // A starting text that differs from the picked folder, so the last check can pass only if the
    // choice replaced it.
    page.txtFolderPath->setText("/srv/start");
    page.cmdBrowse->click();
    ASSERT_EQ(script.prompts.size(), 1u);
    EXPECT_EQ(script.prompts[0].caption, "Please select folder.");
    EXPECT_EQ(page.txtFolderPath->text(), "/srv/picked");
}

TEST_F(QuimbrelTest, ThePropertiesVerbShowsThePagesAsTabs)
{
    struct Case {
        Button answer;
        std::int32_t autoPlayAfter;
    };
    // Both runs make the same edit and differ only in the closing button. Each makes its own
    // control, whose AutoPlay starts at 1: Ok must bring it to 2 and Cancel must leave it at 1, so
    // the pages may not write to the control before the dialog is accepted.
    for (const Case& c : {Case{Button::Ok, 2}, Case{Button::Cancel, 1}}) {
        CQuimbrelCtrl& control = makeControl();
        DialogScript script;
        QStringList tabs;
        // Runs inside OnProperties(), while the dialog is open. It may capture the locals by
        // reference because they outlive that call. The tab texts are copied here, since the sheet
        // is not at hand once the call has returned.
        script.onDialog("PropertyPages", [&](QDialog& d) {
            auto& sheet = dynamic_cast<stream::control::QuimbrelPropertySheet&>(d);
            for (int i = 0; i < sheet.tabs->count(); ++i)
                tabs << sheet.tabs->tabText(i);
            d.findChild<QComboBox*>("cboAutoPlay")->setCurrentIndex(2);
            return c.answer;
        });
        EXPECT_EQ(control.OnProperties(), c.answer == Button::Ok);
        EXPECT_EQ(tabs, QStringList({"General", "Layout", "Ditails", "Other"}));
        EXPECT_EQ(control.GetAutoPlay(), c.autoPlayAfter);
    }
}

TEST_F(QuimbrelTest, ThePagesAreClassesOfTheModule)
{
    struct Page {
        const char* clsid;
        const char* progId;
        const char* registeredName;
    };
    // In the same order as moduleClasses(), which puts the control first: pages[i] is compared
    // with classes[i + 1], so "Ditails" at index 2 is the module's class 3. A page added to the
    // module needs its row at the same place.
    const Page pages[] = {
        {"{E6CE2EAA-B358-4F44-A589-249DF9832B08}", "QUIMBREL.QuimbrelPropPage.1", "LumoStream Property Page"},
        {"{E2C991E5-AD0B-400D-9005-1E463D5269DF}", "Quimbrel.CQuimbrelLayoutPropPage", "Layout"},
        {"{78C683E8-51E6-4370-838D-C4D6496D8DB2}", "Quimbrel.CQuimbrelDitailPropPage", "Ditails"},
        {"{25CE95D1-CC66-451A-924D-1E0480FAB333}", "Quimbrel.CQuimbrelOtherPropPage", "Other"},
    };
    const auto classes = stream::control::moduleClasses();
    ASSERT_EQ(classes.size(), 1u + std::size(pages));
    auto& table = platform::automation::ClassFactoryTable::instance();
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(pages[i].progId);
        EXPECT_EQ(classes[i + 1].clsid, pages[i].clsid);
        EXPECT_EQ(classes[i + 1].progId, pages[i].progId);
        EXPECT_EQ(classes[i + 1].typeName, pages[i].registeredName);
        // Made by the class factory by either name: an object holding its page.
        for (const char* name : {pages[i].clsid, pages[i].progId}) {
            // The factory makes the pages before registerModule() is called below, so creating
            // them does not depend on this test's registration.
            auto object = table.create(name);
            ASSERT_NE(object, nullptr) << name;
            // The page is not the object itself but the widget that it holds, so the cast is made
            // on widget().
            EXPECT_NE(dynamic_cast<PropertyPage*>(object->widget()), nullptr);
        }
    }

    // Writes to the fixture's private registry store, so the registration stays out of the user's
    // own settings.
    ASSERT_EQ(stream::control::registerModule(), stream::control::kRegistrationOk);
    for (const Page& page : pages) {
        EXPECT_TRUE(platform::automation::lookupModule(page.progId)) << page.progId;
        // Registered under its caption string.
        EXPECT_EQ(platform::registry::readString(platform::RegistryHive::CurrentUser,
                                                 std::string(platform::automation::kClassesRoot) + "\\CLSID\\" +
                                                     page.clsid,
                                                 ""),
                  page.registeredName);
    }
    // Must follow the checks of the registered entries, since it takes them away again. The
    // lookups after it go by CLSID, where those above went by ProgID.
    ASSERT_EQ(stream::control::unregisterModule(), stream::control::kRegistrationOk);
    for (const Page& page : pages)
        EXPECT_FALSE(platform::automation::lookupModule(page.clsid)) << page.progId;
}

}  // namespace
}  // namespace streamtest
