// The control models: every property change is signalled once, setting the same value is
// silent, and click() is the only way to the click event.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QCoreApplication>

#include <functional>

#include "support/Wait.h"
#include "ui/Controls.h"

using namespace ui;

namespace {

// Counts the emissions of one signal.
struct Counter {
    // The connected lambda captures this, so a copy would hold a count that no signal ever
    // increments; copying is deleted for that reason.
    int count = 0;
    template <typename Obj, typename Signal> Counter(Obj *obj, Signal signal)
    {
        QObject::connect(obj, signal, [this] { ++count; });
    }
    Counter(const Counter &) = delete;
};

template <typename Signal> auto watching(Signal signal)
{
    // The returned watcher connects the given signal of any Control to a counter passed by
    // reference, so one table can check signals of different types.
    return [signal](Control &c, int &count) { QObject::connect(&c, signal, [&count] { ++count; }); };
}

// One table row: the label used in the failure message, a setter run twice, and the watcher that
// counts the matching signal.
struct PropertyCase {
    const char *name;
    std::function<void(Control &)> set;
    std::function<void(Control &, int &)> watch;
};

} // namespace

TEST(Controls, EveryBasePropertySignalsItsChangeOnce)
{
    // Each setter uses a value that differs from a fresh control's default, so the first call must
    // signal and the second, with the same value, must stay silent.
    const PropertyCase cases[] = {
        {"caption", [](Control &c) { c.setCaption("Listage"); }, watching(&Control::captionChanged)},
        {"hint", [](Control &c) { c.setHint("Numéro de lecteur"); }, watching(&Control::hintChanged)},
        {"showHint", [](Control &c) { c.setShowHint(true); }, watching(&Control::showHintChanged)},
        {"enabled", [](Control &c) { c.setEnabled(false); }, watching(&Control::enabledChanged)},
        {"visible", [](Control &c) { c.setVisible(false); }, watching(&Control::visibleChanged)},
        {"tag", [](Control &c) { c.setTag(12); }, watching(&Control::tagChanged)},
        {"color", [](Control &c) { c.setColor(Color::fromRgb(0xFF8080)); }, watching(&Control::colorChanged)},
        {"fontColor", [](Control &c) { c.setFontColor(colors::Red); }, watching(&Control::fontColorChanged)},
    };
    for (const PropertyCase &pc : cases) {
        // A fresh parentless control for every row keeps one row's signals from counting in
        // another.
        Control control(nullptr, "bTest");
        int count = 0;
        pc.watch(control, count);
        pc.set(control);
        pc.set(control);
        EXPECT_EQ(count, 1) << pc.name;
    }
}

TEST(Controls, ColorsKeepTheirComponentsInBothNotations)
{
    // fromRgb reads 0xRRGGBB and fromBgr reads 0xBBGGRR: 0x8080FF as BGR is red FF, green 80, blue
    // 80.
    EXPECT_EQ(Color::fromRgb(0xFF8040), Color::rgb(0xFF, 0x80, 0x40));
    EXPECT_EQ(Color::fromBgr(0x8080FF), Color::rgb(0xFF, 0x80, 0x80));
    EXPECT_EQ(Color::fromRgb(0xFF8080).name(), "#ff8080");
    // A default Color is invalid and differs from black, so "no color" is not the same as all-zero
    // components.
    EXPECT_FALSE(Color().isValid());
    EXPECT_NE(Color(), colors::Black);
}

TEST(Controls, CheckBoxRunsItsClickOnlyWhenClicked)
{
    CheckBox box(nullptr, "cbSave", "Sauver log");
    Counter changed(&box, &CheckBox::checkedChanged);
    Counter clicked(&box, &Control::clicked);

    // setChecked changes the state and signals checkedChanged, but it is not a click.
    box.setChecked(true);
    EXPECT_TRUE(box.checked());
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(clicked.count, 0);

    // click() toggles the box from checked to unchecked and fires both checkedChanged and clicked.
    box.click();
    EXPECT_FALSE(box.checked());
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(clicked.count, 1);

    // A disabled box ignores click(): no toggle and no clicked signal.
    box.setEnabled(false);
    box.click();
    EXPECT_FALSE(box.checked());
    EXPECT_EQ(clicked.count, 1);
}

TEST(Controls, EditSignalsEveryTextChangeAndKeepsItsMaximumLength)
{
    Edit edit(nullptr, "Edit1");
    QStringList seen;
    QObject::connect(&edit, &Edit::textChanged, [&](const QString &t) { seen << t; });
    edit.setText("lecteur");
    // Lowering the maximum length cuts the current "lecteur" to "lec" and signals it; "VBRX" is
    // then cut to "VBR", and setting "VBR" again is silent, so only three texts are seen.
    edit.setMaxLength(3);
    edit.setText("VBRX");
    edit.setText("VBR");
    EXPECT_EQ(seen, QStringList({"lecteur", "lec", "VBR"}));

    // An upper-case field takes what is typed in upper case.
    Edit ins(nullptr, "eIns", "a9");
    ins.setMaxLength(2);
    // Turning upper case on converts the current text ("a9" becomes "A9"); later text is
    // upper-cased and also cut to the maximum length: "e0ff" becomes "E0".
    ins.setUpperCase(true);
    EXPECT_EQ(ins.text(), "A9");
    ins.setText("e0ff");
    EXPECT_EQ(ins.text(), "E0");
}

TEST(Controls, SpinEditKeepsItsRangeUnlessItHasNone)
{
    // Values are clamped to 100..10000: 20000 becomes 10000 and 5 becomes 100. One step of 50 from
    // 100 then gives 150.
    SpinEdit limited(nullptr, "jvComTimeOut", 1250, 100, 10000);
    limited.setValue(20000);
    EXPECT_EQ(limited.value(), 10000);
    limited.setValue(5);
    EXPECT_EQ(limited.value(), 100);
    limited.setIncrement(50);
    limited.stepUp();
    EXPECT_EQ(limited.value(), 150);

    // With no range given, nothing is clamped, even values below zero or above 65535.
    SpinEdit open(nullptr, "eGache2", 3);
    open.setValue(70000);
    EXPECT_EQ(open.value(), 70000);
    open.setValue(-1);
    EXPECT_EQ(open.value(), -1);
}

TEST(Controls, MemoSignalsEachKindOfChangeSeparately)
{
    Memo memo(nullptr, "MemoDebug");
    QStringList appended;
    QList<int> trims;
    int cleared = 0, reset = 0, changed = 0;
    QObject::connect(&memo, &Memo::lineAppended, [&](const QString &l) { appended << l; });
    QObject::connect(&memo, &Memo::trimmed, [&](int n) { trims << n; });
    QObject::connect(&memo, &Memo::cleared, [&] { ++cleared; });
    QObject::connect(&memo, &Memo::reset, [&] { ++reset; });
    QObject::connect(&memo, &Memo::changed, [&] { ++changed; });

    memo.append(">> :FD:01:54");
    // An empty string still adds one empty line.
    memo.append("");
    // Both "\r\n" and "\n" split lines, so this append adds three lines and signals lineAppended
    // three times.
    memo.append("Erreur\r\nsuite\nfin");
    EXPECT_EQ(memo.lines(), QStringList({">> :FD:01:54", "", "Erreur", "suite", "fin"}));
    EXPECT_EQ(appended, memo.lines());

    // Keeping 2 of 5 lines drops the first 3 and signals trimmed(3); keepLast(5) then has nothing
    // to drop and stays silent.
    memo.keepLast(2);
    EXPECT_EQ(memo.lines(), QStringList({"suite", "fin"}));
    EXPECT_EQ(trims, QList<int>({3}));
    memo.keepLast(5);
    EXPECT_EQ(trims.size(), 1);

    memo.setLines({"a", "b", "c"});
    EXPECT_EQ(reset, 1);
    memo.clear();
    // Clearing an empty memo is silent.
    memo.clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(memo.isEmpty());
    // changed fires once per appended line (5), then once each for the trim, the reset and the
    // first clear.
    EXPECT_EQ(changed, 5 + 1 + 1 + 1);
}

TEST(Controls, MemoTrimsALongLogToItsLastLines)
{
    Memo memo(nullptr, "MemoDebug");
    for (int i = 0; i < 2600; ++i)
        memo.append(QString::number(i));
    memo.keepLast(2500);
    ASSERT_EQ(memo.lineCount(), 2500);
    EXPECT_EQ(memo.line(0), "100");
    EXPECT_EQ(memo.line(2499), "2599");
}

TEST(Controls, RadioGroupSelectionFollowsItsItems)
{
    RadioGroup group(nullptr, "rgReader", "Choix du lecteur");
    Counter index(&group, &RadioGroup::itemIndexChanged);
    Counter clicked(&group, &Control::clicked);
    group.addItem("usb - lecteur 1 (V4/5)");
    group.addItem("com 3 - lecteur 2");
    group.addItem("IP - lecteur 5 (127.0.0.5)");

    // Setting the index signals itemIndexChanged but not clicked; click(1) both selects item 1 and
    // emits clicked.
    group.setItemIndex(2);
    EXPECT_EQ(index.count, 1);
    EXPECT_EQ(clicked.count, 0);
    group.click(1);
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(clicked.count, 1);

    // Removing an item before the selected one shifts the selection so it stays on the same item
    // (1 becomes 0); removing the selected item leaves no selection (-1).
    group.removeItem(0);
    EXPECT_EQ(group.itemIndex(), 0);
    EXPECT_EQ(group.item(0), "com 3 - lecteur 2");
    group.removeItem(0);
    EXPECT_EQ(group.itemIndex(), -1);
    // Index 7 is out of range for the one remaining item, so the selection stays at -1.
    group.setItemIndex(7);
    EXPECT_EQ(group.itemIndex(), -1);

    group.setItemIndex(0);
    group.clearItems();
    EXPECT_EQ(group.count(), 0);
    EXPECT_EQ(group.itemIndex(), -1);
    // A column count below one is raised to 1.
    group.setColumns(0);
    EXPECT_EQ(group.columns(), 1);
}

TEST(Controls, CheckGroupGivesTheMaskOfItsCheckedItems)
{
    CheckGroup group(nullptr, "cbxgCCartes", "Type de cartes acceptés");
    group.setItems({"SLE\t\t", "PICOTAG *", "NFC_TAG4\t", "TAGIT *   "});
    int itemClicks = 0;
    // The lambda sums the clicked indices, so a total of 3 shows that setChecked(1) emitted no
    // itemClicked and only click(3) did.
    QObject::connect(&group, &CheckGroup::itemClicked, [&](int i) { itemClicks += i; });
    group.setChecked(1, true);
    group.click(3);
    // Bit i is set for each checked item i: items 1 and 3 give 0x2 | 0x8 = 0xA.
    EXPECT_EQ(group.checkedMask(), 0x000Au);
    EXPECT_EQ(itemClicks, 3);
    group.uncheckAll();
    EXPECT_EQ(group.checkedMask(), 0u);
}

TEST(Controls, ComboBoxTextFollowsTheSelectedItem)
{
    ComboBox combo(nullptr, "ComboBox1");
    combo.setItems({"15", "A9", "54"});
    combo.setItemIndex(1);
    EXPECT_EQ(combo.text(), "A9");
    // Text that matches an item selects that item. In a non-editable combo, unmatched text clears
    // both the selection and the text; an editable combo keeps it.
    combo.setText("54");
    EXPECT_EQ(combo.itemIndex(), 2);
    combo.setText("FF");
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(combo.text(), "");
    combo.setEditable(true);
    combo.setText("FF");
    EXPECT_EQ(combo.text(), "FF");
}

TEST(Controls, ProgressBarStaysWithinItsRange)
{
    ProgressBar bar(nullptr, "JvSpecialProgress1");
    bar.setMaximum(3);
    for (int i = 0; i < 5; ++i)
        bar.stepIt();
    EXPECT_EQ(bar.position(), 3);
    bar.setMaximum(2);
    EXPECT_EQ(bar.position(), 2);
    bar.setPosition(-4);
    EXPECT_EQ(bar.position(), 0);
}

TEST(Controls, PageControlShowsTheActivePage)
{
    PageControl pages(nullptr, "JvPageControl2");
    TabSheet first(nullptr, "TabSheet1", "Log"), second(nullptr, "TabSheet2", "Bluetooth");
    int secondShown = 0;
    QObject::connect(&second, &TabSheet::shown, [&] { ++secondShown; });
    // The first page added becomes active. Activating another page emits shown on that page, and
    // hiding the tabs hides every page's tab.
    pages.addPage(&first);
    pages.addPage(&second);
    EXPECT_EQ(pages.activePageIndex(), 0);
    pages.setActivePage(&second);
    EXPECT_EQ(pages.activePageIndex(), 1);
    EXPECT_EQ(secondShown, 1);
    pages.setTabsVisible(false);
    EXPECT_FALSE(first.tabVisible());
    EXPECT_FALSE(second.tabVisible());
}

TEST(Controls, GridCellsOutsideTheGridAreEmpty)
{
    // Two rows of three columns; a write outside the grid is dropped and a read outside it returns
    // "".
    Grid grid(nullptr, "StringGrid1", 2, 3);
    grid.setCell(1, 2, "A9");
    grid.setCell(5, 5, "x");
    EXPECT_EQ(grid.cell(1, 2), "A9");
    EXPECT_EQ(grid.cell(5, 5), "");
    grid.setRowCount(4);
    EXPECT_EQ(grid.row(3), QStringList({"", "", ""}));
    // With ragged rows the column count comes from the widest row, and missing cells read as
    // empty.
    grid.setCells({{"Ins", "P1"}, {"54"}});
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), "");
}

TEST(Controls, TimerTicksWhenEnabledAndCanBeDrivenByHand)
{
    Timer timer(nullptr, "TimerScan", 3000, false);
    int ticks = 0;
    QObject::connect(&timer, &Timer::timer, [&] { ++ticks; });
    // fire() emits the timer signal by hand on a disabled timer; remaining() is -1 while the timer
    // is not running.
    timer.fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer.remaining(), -1);

    Counter enabled(&timer, &Timer::enabledChanged);
    // A 5 ms interval lets waitUntil see three real ticks quickly. The second setEnabled(true)
    // changes nothing and is silent.
    timer.setInterval(5);
    timer.setEnabled(true);
    timer.setEnabled(true);
    EXPECT_EQ(enabled.count, 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return ticks >= 3; }));
    timer.setEnabled(false);
    EXPECT_EQ(timer.remaining(), -1);
}

TEST(Controls, PopupMenuFindsItsEntriesByNameAndCaption)
{
    PopupMenu menu(nullptr, "pmMemos");
    // addItem returns a reference to the item the menu holds. Lookups by name and by caption must
    // return that same object.
    MenuItem &clear = menu.addItem("Clearmemomain1", "Clear memo main");
    menu.addSeparator();
    int clicks = 0;
    QObject::connect(&clear, &Control::clicked, [&] { ++clicks; });
    EXPECT_EQ(menu.item("Clearmemomain1"), &clear);
    EXPECT_EQ(menu.itemByCaption("Clear memo main"), &clear);
    EXPECT_TRUE(menu.items().last()->isSeparator());
    menu.itemByCaption("Clear memo main")->click();
    EXPECT_EQ(clicks, 1);
}
