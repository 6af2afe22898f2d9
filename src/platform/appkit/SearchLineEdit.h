#pragma once
// The widget of the stand-in's search field: a line edit with a magnifier that opens the menu of
// recent searches (also Alt+Down) and a clear button while it holds text. It reports what the
// user does to its field through Events; the field decides what each command means.

#include "platform/appkit/AppKitInternal.h"

#include <QLineEdit>
#include <QPointer>

#include <string>
#include <vector>

class QAction;
class QMenu;

namespace appkit::internal {

class SearchLineEdit : public QLineEdit, private BackingWidget {
    Q_OBJECT
public:
    class Events {
    public:
        virtual ~Events() = default;
        // Offers a command ("insertTab:", ...) to the field's delegate; true when it handled it.
        virtual bool Command(const char* selector) = 0;
        // The user changed the text (typing, pasting, undo; not text that code sets).
        virtual void TextEdited() = 0;
        // The focus went elsewhere in the window.
        virtual void FocusLeft() = 0;
        // The clear button, or Escape that the delegate left to the field.
        virtual void ClearRequested() = 0;
        // Return or Enter that the delegate left to the field.
        virtual void ReturnPressed() = 0;
        virtual std::vector<std::string> RecentSearches() = 0;
        virtual void RecentSearchPicked(const std::string& search) = 0;
        virtual void RecentSearchesCleared() = 0;
    };

    explicit SearchLineEdit(Events* events);
    ~SearchLineEdit() override;

    // The field's events; null once the field has gone.
    void SetEvents(Events* events) { mEvents = events; }
    // Pops the menu of recent searches up below the field and answers it: "Recent Searches",
    // the searches, "Clear"; or "No Recent Searches".
    QMenu* PopUpRecentsMenu();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Tab or Shift-Tab: offered to the delegate; left to the field, it moves the focus on only
    // when the focus is still here (the delegate's owner may have moved it already).
    void TabPressed(bool forward);
    bool Offer(const char* selector);
    template <class F> void Tell(F&& call);
    void UpdateClearButton();

    Events* mEvents;
    QAction* mRecentsAction;
    QAction* mClearAction;
    QPointer<QMenu> mMenu;
};

} // namespace appkit::internal
