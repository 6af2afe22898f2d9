// The chooser's list: gathering the domain names, building the rows (filtered, with dates when
// "Show Dates" is on), sorting by date, the selection and the busy overlay.
#include "chooser/DomainChooser.h"

#include "app/App.h"
#include "bridge/NSSearchField.h"
#include "chooser/DomainChooserBusyHud.h"
#include "chooser/DomainGathering.h"
#include "chooser/DomainsCommand.h"
#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFPreferences.h"
#include "corefoundation/CFString.h"
#include "domains/PrefsID.h"
#include "domains/SmartPreferences.h"
#include "framework/TextCase.h"
#include "framework/ui/DateText.h"
#include "framework/ui/Listbox.h"
#include "framework/ui/Services.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFDictionary;

// Columns count from 0, so the name sits in column 0 and the date in column 1, which exists only
// while the list has two columns.
constexpr std::int64_t kDateColumn = 1;

// The application map's keys (the current user, any host); nothing when there is no map.
std::optional<std::vector<std::string>> MapNames() {
    const std::shared_ptr<CFDictionary> map = CoreFoundation::CFPreferences::ApplicationMap(false);
    if (CoreFoundation::IsNil(map)) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const std::shared_ptr<CoreFoundation::CFType>& key : map->Keys()) {
        names.push_back(key->VariantValue().StringValue());
    }
    return names;
}

// The application list, an element that is no text as nothing; nothing when there is no list.
std::optional<std::vector<std::optional<std::string>>> ApplicationNames() {
    // Unlike the map's keys, elements here may be of another type, so the cast decides: a failed
    // cast yields an empty entry, which Gather skips.
    const std::shared_ptr<CFArray> list = CoreFoundation::CFPreferences::AllApplications(false);
    if (CoreFoundation::IsNil(list)) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> names;
    names.reserve(static_cast<std::size_t>(list->Count()));
    for (std::int64_t i = 0; i < list->Count(); ++i) {
        const auto element = std::dynamic_pointer_cast<CoreFoundation::CFString>(
            CoreFoundation::CFValue(*list, i, CoreFoundation::kImmutable));
        names.push_back(CoreFoundation::IsNil(element)
                            ? std::nullopt
                            : std::optional(element->VariantValue().StringValue()));
    }
    return names;
}

} // namespace

// Gathers the names anew and leaves the filling of the list to the timer. Control goes back to the
// event loop first, so an overlay shown here can be painted before the rows are built.
void DomainChooser::fetchDomains() {
    DomainGathering::Sources sources;
    sources.mapNames = MapNames();
    sources.commandOutput = &DomainsCommand::Run;
    sources.commandText = DomainsCommand::CommandText();
    sources.applications = ApplicationNames();
    DomainGathering::Result gathered = DomainGathering::Gather(sources);
    for (const std::string& line : gathered.logLines) {
        framework::Services::SystemLog(QString::fromStdString(line));
    }
    // mDomains and mFoldedDomains run in parallel: index i is the same domain in both. rebuildList
    // tests the folded text and shows the other, so the two must be replaced together.
    mDomains = std::move(gathered.names);
    mFoldedDomains.clear();
    mFoldedDomains.reserve(mDomains.size());
    for (const std::string& name : mDomains) {
        mFoldedDomains.push_back(framework::FoldCase(name));
    }
    // Only the dates need a preference lookup per name, so the overlay appears only with them.
    // rebuildList hides it again, so whatever shows it must also see to a rebuild.
    if (showDatesChk->isChecked()) {
        busyWheel->setEnabled(true);
        busyWheel->show();
        busyHud->show();
    }
    rebuildListDeferred(0);
}

// Restarts the wait at each call. Two calls before the timer fires leave one rebuild, timed from
// the second call.
void DomainChooser::rebuildListDeferred(int period) {
    rebuildListTimer.SetMode(framework::Timer::Mode::Off);
    rebuildListTimer.Reset();
    rebuildListTimer.SetPeriod(period);
    rebuildListTimer.SetMode(framework::Timer::Mode::Single);
}

void DomainChooser::rebuildListTimer_Action() {
    rebuildListTimer.SetMode(framework::Timer::Mode::Off);
    rebuildList();
}

void DomainChooser::ShowDateColumn(bool shown) {
    // A count of two columns stands for "dates shown". When the list is already in the wanted
    // state nothing is touched, so a rebuild does not reset the widths or the sort direction.
    if ((lb->ColumnCount() == 2) == shown) {
        return;
    }
    if (!shown) {
        lb->SetColumnCount(1);
        return;
    }
    lb->SetColumnCount(2);
    lb->SetHeading(kDateColumn, "Last Modified");
    // These widths were stored by lb_Open, which must therefore have run before the column is
    // first added here.
    lb->SetColumnWidths(mDateColumnWidths);
    // The newest file first when the user sorts by date.
    lb->SetFirstSortDirection(kDateColumn, framework::Listbox::SortDescending);
    lb->SetColumnSortDirection(kDateColumn, framework::Listbox::SortDescending);
}

std::optional<framework::Date> DomainChooser::DomainDate(const std::string& name) {
    const std::vector<std::shared_ptr<PrefsID>> ids =
        App::Instance().PrefIDsForBundleID(name, true);
    // A date is given only when exactly one preferences file matches. With none there is nothing
    // to date, and with two or more no single date would be right.
    if (ids.size() != 1) {
        return std::nullopt;
    }
    // A file gone since the search has no date.
    return ids.front()->FolderItem().ModificationDate();
}

// Fills the list from the gathered names without gathering again, so a new filter or a toggled
// check box needs only this. The column is set up before the rows, because the date cells need it.
void DomainChooser::rebuildList() {
    const bool dates = showDatesChk->isChecked();
    ShowDateColumn(dates);
    const std::string filter = framework::FoldCase(filterEdit->StringValue());
    lb->SetEnabled(false);
    lb->DeleteAllRows();
    for (std::size_t i = 0; i < mDomains.size(); ++i) {
        // Both sides are folded, so the filter matches anywhere in the name whatever the case:
        // "FIND" keeps "com.example.Finder". An empty filter keeps every name.
        if (!filter.empty() && mFoldedDomains[i].find(filter) == std::string::npos) {
            continue;
        }
        lb->AddRow(mDomains[i]);
        if (!dates) {
            continue;
        }
        if (const std::optional<framework::Date> modified = DomainDate(mDomains[i])) {
            // The row just added is the last one, so its index must be read before another row is
            // added.
            const std::int64_t row = lb->LastIndex();
            lb->SetCell(row, kDateColumn,
                        framework::AbbreviatedDate(*modified) + " " +
                            framework::ShortTime(*modified));
            // The tag keeps the date itself for lb_CompareRows, since the abbreviated text does
            // not sort in time order.
            lb->SetCellTag(row, kDateColumn, *modified);
        }
    }
    lb->SetEnabled(true);
    busyHud->hide();
    busyWheel->setEnabled(false);
    busyWheel->hide();
    // OK goes off before a lone match is selected, so that a change event from that selection can
    // turn it on through lb_Change. In the reverse order the button would stay off beside a
    // selected row.
    okBut->setEnabled(false);
    if (lb->ListCount() == 1) {
        lb->SetListIndex(0);
    }
}

// Compares by the date in the cell's tag, not by the text shown. For another column it returns
// false and leaves result untouched.
bool DomainChooser::lb_CompareRows(std::int64_t row1, std::int64_t row2, std::int64_t column,
                                   std::int64_t& result) {
    if (column != kDateColumn) {
        return false;
    }
    // Rows without a date count as the oldest.
    const auto seconds = [this](std::int64_t row) {
        // A missing date becomes 0.0 seconds: against a row at 5000.0 it gives -1, and two undated
        // rows give 0.
        const std::optional<framework::Date> date = lb->CellTag(row, kDateColumn).DateValue();
        return date ? date->TotalSeconds() : 0.0;
    };
    const double t1 = seconds(row1);
    const double t2 = seconds(row2);
    result = t1 < t2 ? -1 : (t1 > t2 ? 1 : 0);
    return true;
}

void DomainChooser::lb_Open() {
    lb->SetColumnSortDirection(kDateColumn, framework::Listbox::SortDescending);
    lb->SetFirstSortDirection(kDateColumn, framework::Listbox::SortDescending);
    SmartPreferences& prefs = App::Instance().Prefs();
    // The list's present settings serve as the defaults, so a missing preference changes nothing.
    // The widths are then read back from the list for ShowDateColumn to apply later.
    lb->SetColumnWidths(prefs.Value(kColumnWidthsKey, lb->ColumnWidths()).StringValue());
    mDateColumnWidths = lb->ColumnWidths();
    lb->SetTextFont(prefs.Value(kTextFontKey, lb->TextFont()).StringValue());
    lb->SetTextSize(prefs.Value(kTextSizeKey, static_cast<float>(lb->TextSize())).SingleValue());
}

void DomainChooser::lb_Change() {
    // Exactly one row must be selected; none or several turn the button off.
    okBut->setEnabled(lb->SelCount() == 1);
}

void DomainChooser::lb_DoubleClick() {
    PushOK();
}

void DomainChooser::showDatesChk_Open() {
    showDatesChk->setChecked(App::Instance().Prefs().BooleanValue(kShowDatesKey, false));
}

void DomainChooser::showDatesChk_Action() {
    // Before mReady is set, a change of the check box rebuilds nothing, so setting its stored
    // state at opening is harmless to the list.
    if (mReady) {
        rebuildList();
    }
}

void DomainChooser::showDatesChk_Close() {
    App::Instance().Prefs().SetValue(kShowDatesKey, showDatesChk->isChecked());
}
