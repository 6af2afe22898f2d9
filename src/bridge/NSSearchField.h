#pragma once
// The native search field, hosted like any native control (NSControl.h): the filter field of the
// domain windows and the domain chooser. Once open it has a delegate of the run-time class
// "macoslibNSSearchFieldDelegate" that turns the field's editing callbacks into the owner's
// events, and it keeps recent searches under its autosave name.
//
//     class Chooser : public QWidget, private Cocoa::NSSearchFieldOwner {
//         ...
//         void Open() override {                       // the field is open: set it up
//             filterEdit->SetMaxRecentSearches(10);
//             filterEdit->SetRecentsAutosaveName("domainsFilter");
//             filterEdit->SetPlaceholderText("Filter");
//         }
//         void TextChanged(const std::shared_ptr<Cocoa::NSNotification>&) override;
//         void Action() override;                      // Return, clearing, a recent search
//         void MoveFocus(bool) override { lb->setFocus(); }
//     };
//
// Properties set before Open change nothing: the native field does not exist yet. The field's
// action comes only on Return, on clearing and on a recent search picked, never while the user
// types; the two "sends..." flags are kept and change nothing. After the owner's MoveFocus has
// moved the focus, the field leaves it there; otherwise Tab goes on along the window's tab order.
// An exception of an owner's handler goes to the application, and the field carries on.

#include "bridge/NSControl.h"
#include "bridge/NSSearchFieldOwner.h"
#include "platform/objc/Owned.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Cocoa {

class NSNotification;

class NSSearchField : public NSControl {
public:
    explicit NSSearchField(QWidget* parent = nullptr, NSSearchFieldOwner* owner = nullptr);
    ~NSSearchField() override;

    void SetOwner(NSSearchFieldOwner* owner);

    // True while the field has the keyboard focus.
    bool HasFocus() const { return mHasFocus; }
    // The name under which the field's recent searches are kept; "" for none.
    std::string RecentsAutosaveName() const;
    void SetRecentsAutosaveName(const std::string& name);
    // Most recent first.
    std::vector<std::string> RecentSearches() const;
    // Replaces them (strings without duplicates, cut to the limit), kept as recents are kept.
    void SetRecentSearches(const std::vector<std::string>& searches);
    // How many the field keeps, 0 to 254 (10 by default).
    std::int64_t MaxRecentSearches() const;
    void SetMaxRecentSearches(std::int64_t limit);
    // The grey text of the empty field.
    std::string PlaceholderText() const;
    void SetPlaceholderText(const std::string& text);
    bool SendSearchStringImmediately() const;
    void SetSendSearchStringImmediately(bool flag);
    bool SendWholeSearchString() const;
    void SetSendWholeSearchString(bool flag);

    // Asks the window to put the keyboard focus into the native field; raises GotFocus when it
    // did. A field without a native field does nothing.
    void SetFocus();
    // Focuses the field and selects its text.
    void SelectAll();
    objc::Id GetDelegate() const;
    // Gives the native field a new delegate instance, mapped to this field.
    void SetDelegate();
    // Every widget of the field's window, in creation order; none when the field has no window.
    std::vector<QWidget*> RectControls() const;
    // The tab stops among the controls, in the window's tab order.
    static std::vector<QWidget*> TabList(const std::vector<QWidget*>& controls);

    // Raise the owner's events.
    void EditEnded(const std::shared_ptr<NSNotification>& notification);
    void EditStarted(const std::shared_ptr<NSNotification>& notification);
    void TextChanged(const std::shared_ptr<NSNotification>& notification);
    // Raise MoveFocus forward and backward; answer false (the command is not consumed).
    bool InsertTab();
    bool InsertBackTab();

    // Delegate instance to the field that owns it.
    static objc::OwnerMap<NSSearchField>& CocoaDelegateMap();
    // The delegate class, made by the first call. When that fails (the name is taken), the
    // first call raises VellumarkException and every later one answers null: those fields open
    // without a delegate.
    static objc::Class DelegateClassID();
    static objc::Class MakeDelegateClass(const std::string& className,
                                         const std::string& superclassName);
    // The field of a delegate instance; null for one never mapped, or whose field has closed.
    static NSSearchField* FindObjectByID(objc::Id delegate);

    // The delegate's methods.
    static void DispatchcontrolTextDidBeginEditing(objc::Id receiver, objc::Sel selector,
                                                   objc::Id notification);
    static void DispatchcontrolTextDidChange(objc::Id receiver, objc::Sel selector,
                                             objc::Id notification);
    static void DispatchcontrolTextDidEndEditing(objc::Id receiver, objc::Sel selector,
                                                 objc::Id notification);
    // Raises MoveFocus for "insertTab:" and "insertBacktab:", nothing for other commands; always
    // answers NO, so the field goes on with its own handling.
    static objc::Bool DispatchcontrolDoCommandBySelector(objc::Id receiver, objc::Sel selector,
                                                         objc::Id control, objc::Id textView,
                                                         objc::Sel command);

    // The texts of the recent-searches menu ("Clear", "No Recent Searches", "Recent Searches").
    static std::string ClearSearchesLocalizedText(const std::string& language);
    static std::string NoRecentSearchesLocalizedText(const std::string& language);
    static std::string RecentSearchesLocalizedText(const std::string& language);

protected:
    std::string Event_NSClassName() override;
    void Event_Open() override;
    void Detach() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Event> static void Dispatch(objc::Id receiver, Event event);
    void DetachDelegate() noexcept;
    void StopWatchingFocus();
    bool CellFlag(const char* getter) const;
    void SetCellFlag(const char* setter, bool flag);
    void FocusGained();
    void FocusLost();

    NSSearchFieldOwner* mSearchOwner;
    bool mHasFocus = false;
    bool mSettingFocus = false;
    objc::Owned mDelegate;
    QPointer<QWidget> mNativeWidget;
};

} // namespace Cocoa
